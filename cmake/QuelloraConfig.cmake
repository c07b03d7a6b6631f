# Every target links this, so warnings and Qt's strictness are set in one place.
add_library(quellora_config INTERFACE)
target_compile_features(quellora_config INTERFACE cxx_std_20)
target_compile_options(quellora_config INTERFACE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual)
target_compile_definitions(quellora_config INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING
    QT_STRICT_ITERATORS
    QT_DISABLE_DEPRECATED_UP_TO=0x060400
    QT_USE_QSTRINGBUILDER
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)

# On by default so `make test` and CI fail on a warning; off only to look past one while
# porting to another compiler or Qt.
option(QUELLORA_WERROR "Treat compiler warnings as errors" ON)
if(QUELLORA_WERROR)
  target_compile_options(quellora_config INTERFACE -Werror)
endif()
target_include_directories(quellora_config INTERFACE ${PROJECT_SOURCE_DIR})

# The reverse-domain application identifier: desktop file name, single-instance
# channel stem and the name of every desktop registration.
set(QUELLORA_APP_ID "com.tavoricode.quellora")
set(QUELLORA_ORG_DOMAIN "tavoricode.com")
target_compile_definitions(quellora_config INTERFACE
    QUELLORA_APP_ID="${QUELLORA_APP_ID}"
    QUELLORA_ORG_DOMAIN="${QUELLORA_ORG_DOMAIN}"
    QUELLORA_VERSION="${PROJECT_VERSION}")
