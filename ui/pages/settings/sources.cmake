target_sources(quellora_ui PRIVATE
    pages/settings/InstitutionalSetupWizard.h
    pages/settings/InstitutionalSetupWizard.cpp
    pages/settings/SetupWizardSteps.h
    pages/settings/SetupWizardSteps.cpp
    pages/settings/FeatureRequestDialog.h
    pages/settings/FeatureRequestDialog.cpp
    pages/settings/SettingsCards.h
    pages/settings/SettingsDesktopBackup.cpp
    pages/settings/SettingsGateways.cpp
    pages/settings/SettingsPage.h
    pages/settings/SettingsPage.cpp)
