#pragma once

// A test program on the offscreen platform with the screens a configuration file describes
// (name, geometry, dots per inch): the platform's own single 800 x 600 screen is smaller than
// any desk the program is made for.

#include <QApplication>
#include <QTest>

#define QUELLORA_SCREENS_TEST_MAIN(TestObject, screensFile)                                                  \
    int main(int argc, char *argv[]) {                                                                       \
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" screensFile);                                     \
        QApplication app(argc, argv);                                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestObject test;                                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
