# Every target links this, so warnings and Qt's strictness are set in one place.
add_library(quellora_config INTERFACE)
target_compile_features(quellora_config INTERFACE cxx_std_20)
target_compile_options(quellora_config INTERFACE -Wall -Wextra)
target_compile_definitions(quellora_config INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_USE_QSTRINGBUILDER
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
target_include_directories(quellora_config INTERFACE ${PROJECT_SOURCE_DIR})

# The reverse-domain application identifier: desktop file name, single-instance
# channel stem and the name of every desktop registration.
set(QUELLORA_APP_ID "com.tavoricode.quellora")
set(QUELLORA_ORG_DOMAIN "tavoricode.com")
target_compile_definitions(quellora_config INTERFACE
    QUELLORA_APP_ID="${QUELLORA_APP_ID}"
    QUELLORA_ORG_DOMAIN="${QUELLORA_ORG_DOMAIN}"
    QUELLORA_VERSION="${PROJECT_VERSION}")
