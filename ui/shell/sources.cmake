target_sources(quellora_ui PRIVATE
    shell/AccountDialogs.h
    shell/AccountDialogs.cpp
    shell/LoginDialog.h
    shell/LoginDialog.cpp
    shell/SchoolRegistrationDialog.h
    shell/SchoolRegistrationDialog.cpp
    shell/MainWindow.h
    shell/MainWindow.cpp
    shell/MainWindowNavigation.cpp
    shell/MainWindowMenus.cpp
    shell/MainWindowTheme.cpp
    shell/SideNavigation.h
    shell/SideNavigation.cpp
    shell/SystemTray.h
    shell/SystemTray.cpp)
