#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <optional>

class QApplication;

namespace quellora {

class MainWindow;
class SingleInstanceGuard;

// The program's start, one named step after another. Each step either lets the start go on or
// ends it with the process's exit code; the last one runs the window until the user quits.
// Tests drive the steps one by one on arguments of their own.
class StartupSequence {
public:
    // A step's answer: no value goes on to the next step, a value ends the start with it.
    using Outcome = std::optional<int>;

    struct Step {
        const char *name;
        Outcome (StartupSequence::*run)();
    };

    // The arguments as the process got them, the program's name first.
    StartupSequence(QApplication &app, QStringList arguments);
    ~StartupSequence();
    StartupSequence(const StartupSequence &) = delete;
    StartupSequence &operator=(const StartupSequence &) = delete;

    // Before the application object exists: without a display the windowing system cannot
    // start and the framework aborts, which would take the modes that only print down with it
    // on a server or over a plain SSH session.
    static void choosePlatform(int argc, char *argv[]);

    // Every step, in the order run() takes them.
    static const QList<Step> &steps();
    // Runs the steps in order; the process's exit code.
    int run();
    // Runs the steps up to and including the named one; the exit code of a step that ended the
    // start, else no value.
    Outcome runThrough(const char *lastStep);

    // Where the printing steps write; the process's own streams unless a test gives others.
    void setConsole(std::FILE *out, std::FILE *err);

    Outcome setIdentity();
    Outcome parseCommandLine();
    Outcome runDesktopCommands();
    Outcome openDatabase();
    Outcome loadPreferences();
    Outcome runHeadlessModes();
    Outcome becomeSingleInstance();
    Outcome removeLeftoverWork();
    Outcome registerWithDesktop();
    Outcome startDemoTerminal();
    Outcome attachBarcodeScanner();
    Outcome scanHardware();
    Outcome startLanPortal();
    Outcome applyTheme();
    Outcome signIn();
    // A head signed in is told where the school holds marks recorded more than once.
    Outcome tellOfDoubledMarks();
    Outcome showMainWindow();

    // What a second start handed over: a quellora:// link or a file, else empty.
    QString startTarget() const { return m_startTarget; }
    MainWindow *mainWindow() const { return m_window.get(); }

private:
    // The start cannot go on with the school file: the fatal line, then why, and exit code 1.
    int failedSchoolDatabase(const QString &reason);
    // Another start still upgrades the school's file: the person is told so (in a window, or on the
    // error stream for the modes without one), and this start ends with exit code 1.
    Outcome stillUpgrading(bool headless);
    void printLine(const QString &text);

    QApplication &m_app;
    QStringList m_arguments;
    std::FILE *m_out = stdout;
    std::FILE *m_err = stderr;
    QCommandLineParser m_parser;
    QCommandLineOption m_registerOs;
    QCommandLineOption m_unregisterOs;
    QCommandLineOption m_osStatus;
    QCommandLineOption m_autoLogin;
    QCommandLineOption m_exportDemo;
    QCommandLineOption m_captureScreens;
    QString m_startTarget;
    // Declared before the window, so that the window goes first and the channel last.
    std::unique_ptr<SingleInstanceGuard> m_guard;
    std::unique_ptr<MainWindow> m_window;
};

} // namespace quellora
