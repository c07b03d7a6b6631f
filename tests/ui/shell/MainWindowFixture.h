#pragma once

// A fresh school for main-window tests: set-up finished (so the wizard does not open),
// nobody signed in, every prompt scripted, a machine without devices and a stand-in tray when
// a test asks for one.

#include "devices/SystemTree.h"
#include "support/ScreenTestMain.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "ui/shell/SystemTray.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTest>

namespace quellora::test {

// Records tray messages instead of showing them; reports a tray as the test chooses.
class RecordingTray : public SystemTray {
public:
    struct Message {
        QString title;
        QString body;
        int ms = 0;
    };

    explicit RecordingTray(bool available) : m_available(available) { SystemTray::install(this); }
    ~RecordingTray() override { SystemTray::install(nullptr); }
    RecordingTray(const RecordingTray &) = delete;
    RecordingTray &operator=(const RecordingTray &) = delete;

    bool isAvailable() const override { return m_available; }
    void showMessage(QSystemTrayIcon *icon, const QString &title, const QString &body, int ms) override {
        if (icon) messages.append({title, body, ms});
    }

    QList<Message> messages;

private:
    bool m_available;
};

class MainWindowFixture {
public:
    // Once per test program: where the database lives and the theme start-up applies.
    static void prepareProgram() {
        setApplicationIdentity();
        applyLightTheme(qApp);
    }

    MainWindowFixture() {
        DatabaseManager::instance()->setCurrentUser(UserRecord());
        m_ok = m_scratch.ok() && DatabaseManager::instance()->setSetting(QStringLiteral("setup_completed"),
                                                                         QStringLiteral("1"));
    }
    // The next test starts in the light theme start-up applies. Put back once the test's window
    // is gone: restyling a window whose every page is built costs more than most tests' own work.
    ~MainWindowFixture() {
        DatabaseManager::instance()->setCurrentUser(UserRecord());
        if (isDarkTheme()) applyLightTheme(qApp);
    }

    bool ok() const { return m_ok; }
    // The demonstration school, its administrator signed in (see seedDemoSchoolCopy), the
    // set-up still finished.
    bool seedDemoSchool() {
        return seedDemoSchoolCopy(m_scratch) && DatabaseManager::instance()->setSetting(
                                                    QStringLiteral("setup_completed"), QStringLiteral("1"));
    }
    QSqlDatabase db() const { return m_scratch.db(); }
    QString folder() const { return m_scratch.folder(); }

    static void signIn(const QString &role, const QString &fullName = QStringLiteral("Wanjiru Kamau"),
                       const QString &username = QStringLiteral("wkamau")) {
        UserRecord user;
        user.id = 7;
        user.username = username;
        user.fullName = fullName;
        user.role = role;
        DatabaseManager::instance()->setCurrentUser(user);
    }

    // The titles of every message and dialog the window and its pages put before the user.
    QStringList deskTitles() const {
        QStringList titles;
        for (const ScriptedPrompts::Message &message : prompts.messages)
            titles << message.title;
        return titles + prompts.dialogTitles;
    }

    // A page action ran: one message or dialog, and not the refusal of the page. What it shows
    // is the page's own business.
    bool onePageActionRan() const {
        const QStringList titles = deskTitles();
        return titles.size() == 1 && titles[0] != QLatin1String("Access Restricted");
    }

    ScriptedPrompts prompts;

private:
    ScratchDatabase m_scratch;
    // The device scans a window runs (an empty register's, the network probe included) see a
    // machine with no devices and no network but loopback, never the real one.
    SystemTree m_machine;
    bool m_ok = false;
};

} // namespace quellora::test

// These tests run on a 1920 x 1080 screen like the desks the window is made for; the offscreen
// platform's own 800 x 600 would start every window in its narrow form.
#define QUELLORA_MAINWINDOW_TEST_MAIN(TestObject)                                                            \
    QUELLORA_SCREENS_TEST_MAIN(TestObject, QUELLORA_TESTS_DIR "/ui/shell/offscreen-screen.json")
