target_sources(quellora_ui PRIVATE
    shell/DesktopIntegration.h
    shell/DesktopIntegration.cpp)
