/*
 * Runs the start sequence and returns its exit code.
 */
#include "app/StartupSequence.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    quellora::StartupSequence::choosePlatform(argc, argv);
    QApplication app(argc, argv);
    // Declared after app, so its window is destroyed first.
    quellora::StartupSequence startup(app, QApplication::arguments());
    return startup.run();
}
