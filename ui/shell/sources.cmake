target_sources(quellora_ui PRIVATE
    shell/DesktopIntegration.h
    shell/DesktopIntegration.cpp
    shell/FlowLayout.h
    shell/FlowLayout.cpp
    shell/LoginDialog.h
    shell/LoginDialog.cpp
    shell/SchoolRegistrationDialog.h
    shell/SchoolRegistrationDialog.cpp
    shell/MainWindow.h
    shell/MainWindow.cpp
    shell/MultiSelectComboBox.h
    shell/MultiSelectComboBox.cpp
    shell/Prompts.h
    shell/Prompts.cpp
    shell/StyleKit.h
    shell/StyleKit.cpp)
