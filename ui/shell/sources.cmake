target_sources(quellora_ui PRIVATE
    shell/LoginDialog.h
    shell/LoginDialog.cpp
    shell/SchoolRegistrationDialog.h
    shell/SchoolRegistrationDialog.cpp
    shell/MainWindow.h
    shell/MainWindow.cpp
    shell/MainWindowNavigation.cpp
    shell/MainWindowHeader.cpp
    shell/MainWindowMenus.cpp
    shell/MainWindowTheme.cpp
    shell/SideNavigation.h
    shell/SideNavigation.cpp
    shell/SystemTray.h
    shell/SystemTray.cpp
    shell/WelcomeCard.h
    shell/WelcomeCard.cpp)
