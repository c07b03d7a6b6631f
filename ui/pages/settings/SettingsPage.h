#pragma once

#include "core/database/EngineWords.h"
#include "ui/pages/Page.h"

#include <functional>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QResizeEvent;

namespace quellora {

class CommunicationGatewayManager;
class MultiSelectComboBox;
struct GatewayConfig;

// The school's identity, branding, academic session and campus, the display language,
// curricula and fee currency, the messaging gateways, the desktop shortcuts and backups. Every value lives in
// the settings; edits take effect only when their card's button is pressed, and a refresh shows the stored
// values again.
class SettingsPage : public Page {
    Q_OBJECT

public:
    explicit SettingsPage(QWidget *parent = nullptr);

    void refreshPage() override { refreshSettings(); }

    // Reloads every control from the stored values; loading stores nothing and applies nothing.
    void refreshSettings();

    // The widest page that stacks the identity card above the right-hand column.
    static constexpr int kStackedUpToWidth = 959;

signals:
    // Asks the main window for the backup and period-closing page.
    void openBackupAndPeriodRequested();

public slots:
    void onSaveSchoolProfile();
    void onBrowseLogo();
    void onPickPrimaryColor();
    void onPickAccentColor();
    void onCreateBackup();
    void onRestoreBackup();
    void onRegisterInOs();
    void onUnregisterFromOs();
    void onToggleAutostart(bool checked);
    void onSaveCampusSettings();
    void onSaveLocalizationSettings();
    void onLaunchSetupWizard();
    void onLanguageComboChanged(int index);
    void onCurriculaSelectionChanged();
    void onCurrencyComboChanged(int index);
    void onSaveCommunicationGateways();
    void onEmailProviderChanged(int index);
    void onSmsProviderChanged(int index);
    void onWhatsAppProviderChanged(int index);
    void onTestEmailGateway();
    void onTestSmsGateway();
    void onTestWhatsAppGateway();
    void onOpenFeatureRequestDialog();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildLocalizationCard();
    QWidget *buildIdentityCard();
    QWidget *buildCampusCard();
    QWidget *buildDesktopCard();
    QWidget *buildBackupCard();
    QWidget *buildGatewayCard();
    QWidget *buildEmailGatewayTab();
    QWidget *buildSmsGatewayTab();
    QWidget *buildWhatsAppGatewayTab();
    // One tab page of the gateway group: its form, then its test button alone in a flowing row.
    QWidget *gatewayTab(QFormLayout **form, QPushButton **test, const QString &testText,
                        void (SettingsPage::*runTest)());
    void refreshGatewayGroup();
    void refreshDesktopCard();
    // The gateway settings as the widgets stand, saved or not.
    GatewayConfig buildGatewayConfigFromUi() const;
    using GatewayTest = void (CommunicationGatewayManager::*)(
        const QString &, const std::function<void(bool, const QString &)> &, const GatewayConfig *);
    void runGatewayTest(GatewayTest test, const QString &target, const QString &verifiedTitle,
                        const QString &checkTitle);
    QLabel *identityLabel(const QString &text, QWidget *parent) const;
    // The colour field and its swatch in one row: the swatch and "Pick" both run pick.
    QWidget *colourRow(QLineEdit **field, QPushButton **swatch, const QString &initial,
                       void (SettingsPage::*pick)(), QWidget *parent);
    void pickColour(QLineEdit *field, QPushButton *swatch, const QString &fallback, const QString &title);
    void showColour(QLineEdit *field, QPushButton *swatch, const QString &name);
    // The image of the logo file, or the built-in icon when there is none to show.
    void showLogoPreview(const QString &path);

    QComboBox *m_languageCombo = nullptr;
    MultiSelectComboBox *m_curriculaSelect = nullptr;
    QComboBox *m_currencyCombo = nullptr;
    QLineEdit *m_currencySymbolEdit = nullptr;

    QLabel *m_regionHintLabel = nullptr;
    QComboBox *m_emailProviderCombo = nullptr;
    QComboBox *m_emailModeCombo = nullptr;
    QLineEdit *m_emailApiKeyEdit = nullptr;
    QLineEdit *m_smtpHostEdit = nullptr;
    QLineEdit *m_smtpPortEdit = nullptr;
    QCheckBox *m_smtpSslCheck = nullptr;
    QLineEdit *m_senderEmailEdit = nullptr;
    QLineEdit *m_senderNameEdit = nullptr;
    QLineEdit *m_replyToEdit = nullptr;
    QLineEdit *m_smtpUserEdit = nullptr;
    QLineEdit *m_smtpPasswordEdit = nullptr;
    QComboBox *m_smsProviderCombo = nullptr;
    QLineEdit *m_smsEndpointEdit = nullptr;
    QLineEdit *m_smsUsernameEdit = nullptr;
    QLineEdit *m_smsApiKeyEdit = nullptr;
    QLineEdit *m_smsApiSecretEdit = nullptr;
    QLineEdit *m_smsSenderIdEdit = nullptr;
    QComboBox *m_whatsAppProviderCombo = nullptr;
    QLineEdit *m_whatsAppEndpointEdit = nullptr;
    QLineEdit *m_whatsAppUsernameEdit = nullptr;
    QLineEdit *m_whatsAppApiKeyEdit = nullptr;
    QLineEdit *m_whatsAppSenderPhoneEdit = nullptr;
    QLineEdit *m_whatsAppPhoneIdEdit = nullptr;
    QPushButton *m_testEmailButton = nullptr;
    QPushButton *m_testSmsButton = nullptr;
    QPushButton *m_testWhatsAppButton = nullptr;
    QPushButton *m_saveGatewaysButton = nullptr;

    QLineEdit *m_schoolNameEdit = nullptr;
    QLineEdit *m_mottoEdit = nullptr;
    QLineEdit *m_missionEdit = nullptr;
    QLineEdit *m_visionEdit = nullptr;
    QLineEdit *m_sloganEdit = nullptr;

    QLabel *m_logoPreview = nullptr;
    QLineEdit *m_logoPathEdit = nullptr;

    QLineEdit *m_primaryColorEdit = nullptr;
    QPushButton *m_primarySwatch = nullptr;
    QLineEdit *m_accentColorEdit = nullptr;
    QPushButton *m_accentSwatch = nullptr;

    QLineEdit *m_nemisEdit = nullptr;
    QLineEdit *m_phoneEdit = nullptr;
    QLineEdit *m_emailEdit = nullptr;
    QLineEdit *m_addressEdit = nullptr;
    QLineEdit *m_principalEdit = nullptr;
    QLineEdit *m_academicYearEdit = nullptr;
    QLineEdit *m_currentTermEdit = nullptr;

    QLabel *m_desktopStatusLabel = nullptr;
    QLabel *m_shortcutLocationLabel = nullptr;
    QLabel *m_appMenuBadge = nullptr;
    QLabel *m_urlSchemeBadge = nullptr;
    QLabel *m_fileTypeBadge = nullptr;
    QCheckBox *m_autostartCheck = nullptr;

    QLineEdit *m_campusEdit = nullptr;
    // Why the stored settings shown in the fields could not be read (empty when they were): a
    // save then refuses, since the fields hold no value of the school's to keep.
    Failure m_settingsUnread;

    QBoxLayout *m_columnsLayout = nullptr;
};

} // namespace quellora
