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

# The default build (RelWithDebInfo) keeps line tables only: backtraces, sanitizer reports and a
# debugger's stack keep file and line, while compiling takes about a fifth less time and the
# libraries shrink to an eighth, which the links of some 150 programs feel. Full information for
# stepping through locals: -DQUELLORA_FULL_DEBUG_INFO=ON, or a Debug build.
option(QUELLORA_FULL_DEBUG_INFO "Full debug information in RelWithDebInfo builds" OFF)
if(NOT QUELLORA_FULL_DEBUG_INFO)
  target_compile_options(quellora_config INTERFACE $<$<CONFIG:RelWithDebInfo>:-g1>)
endif()

# The second build (`make sanitize`, build-sanitize/): the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer. -O1 keeps the sanitized suite quick, -g1 keeps the line numbers
# of a report while linking far less than full debug information. The level goes in with the
# build type's flags, so a target's own level (the tests') still comes after it.
option(QUELLORA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(QUELLORA_SANITIZE)
  set(QUELLORA_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all)
  foreach(type RELWITHDEBINFO RELEASE)
    string(REGEX REPLACE "-O[0-9s]" "-O1" CMAKE_CXX_FLAGS_${type} "${CMAKE_CXX_FLAGS_${type}}")
  endforeach()
  target_compile_options(quellora_config INTERFACE
      ${QUELLORA_SANITIZERS} -fno-omit-frame-pointer -g1)
  target_link_options(quellora_config INTERFACE ${QUELLORA_SANITIZERS})
endif()

# Some hundred programs link the same static libraries; lld links them several times faster.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld QUELLORA_HAVE_LLD)
if(QUELLORA_HAVE_LLD)
  target_link_options(quellora_config INTERFACE -fuse-ld=lld)
endif()
# Each of those programs carries its own copy of the line tables; compressed they take a sixth
# less room, which a CI disk holding both builds needs. Symbolizers and debuggers read them as is.
check_linker_flag(CXX -Wl,--compress-debug-sections=zlib QUELLORA_HAVE_COMPRESSED_DEBUG)
if(QUELLORA_HAVE_COMPRESSED_DEBUG)
  target_link_options(quellora_config INTERFACE -Wl,--compress-debug-sections=zlib)
endif()

# Most of a translation unit's time goes to parsing the same Qt headers; a target that calls
# this parses them once. Off when a compiler or tool chokes on precompiled headers.
option(QUELLORA_PCH "Precompile the Qt headers most sources include" ON)
function(quellora_precompile target)
  if(QUELLORA_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # clang stamps a precompiled header with its headers' times and refuses it once they differ;
  # ccache hands back headers precompiled in another build folder.
  target_compile_options(quellora_config INTERFACE "SHELL:-Xclang -fno-pch-timestamp")
endif()
# Programs built against one set of usage requirements (the tests, the benchmarks) share one
# precompiled header through an object target of their own; clang takes a shared header only when
# every define and option matches, so each program links the same base. GCC gains little from a
# shared header and is left without one.
function(quellora_shared_precompile pch_target base)
  if(QUELLORA_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${pch_target}.cpp
         CONTENT "// Compiled only to build the shared precompiled header.\n")
    add_library(${pch_target} OBJECT ${CMAKE_CURRENT_BINARY_DIR}/${pch_target}.cpp)
    target_link_libraries(${pch_target} PRIVATE ${base})
    target_precompile_headers(${pch_target} PRIVATE ${ARGN})
  endif()
endfunction()
function(quellora_reuse_precompiled target pch_target)
  if(TARGET ${pch_target})
    target_precompile_headers(${target} REUSE_FROM ${pch_target})
  endif()
endfunction()
set(QUELLORA_PCH_PROGRAMS <QtCore> <QtGui> <QtWidgets> <QtSql> <QtNetwork>)
# Every Qt module a library links, for the bases of those programs.
set(QUELLORA_QT_MODULES
    Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql Qt6::Network Qt6::PrintSupport Qt6::SerialPort Qt6::Svg)
set(QUELLORA_PCH_CORE
    <QString> <QStringList> <QList> <QHash> <QSet> <QVariant> <QByteArray> <QDateTime>
    <QFile> <QObject> <QSqlDatabase> <QSqlQuery>)
set(QUELLORA_PCH_WIDGETS
    <QWidget> <QApplication> <QDialog> <QDialogButtonBox> <QLabel> <QPushButton> <QLineEdit>
    <QComboBox> <QFrame> <QTabWidget> <QTableView> <QHeaderView> <QAbstractTableModel>
    <QVBoxLayout> <QHBoxLayout> <QFormLayout> <QTimer> <QColor>)

# A target sees only the source folders it is given here, each under its own name, so
# "core/util/Money.h" resolves for whatever links quellora_core while "ui/..." does not: a
# lower layer that includes an upper one fails to compile. Each folder is reached through a
# link in the build tree (<build>/layers/<folder>/<folder>) because the sources share one root.
function(quellora_expose target)
  foreach(folder IN LISTS ARGN)
    set(root ${PROJECT_BINARY_DIR}/layers/${folder})
    if(NOT IS_SYMLINK ${root}/${folder})
      file(MAKE_DIRECTORY ${root})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
    target_include_directories(${target} PUBLIC ${root})
  endforeach()
endfunction()

# The reverse-domain application identifier: desktop file name, single-instance
# channel stem and the name of every desktop registration.
set(QUELLORA_APP_ID "com.tavoricode.quellora")
set(QUELLORA_ORG_DOMAIN "tavoricode.com")
target_compile_definitions(quellora_config INTERFACE
    QUELLORA_APP_ID="${QUELLORA_APP_ID}"
    QUELLORA_ORG_DOMAIN="${QUELLORA_ORG_DOMAIN}"
    QUELLORA_VERSION="${PROJECT_VERSION}")
