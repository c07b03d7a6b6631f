/*
 * Drives the sign-in, password and account dialogs against a new school database for each test,
 * then checks both what the dialogs show and what they leave in the users and audit_logs tables.
 * The signed-in user lives in the DatabaseManager singleton, outside the fixture, so init() and
 * cleanup() reset it around each test. Dialogs opened by the code under test are answered through
 * ScriptedPrompts, made before the click that opens them; its onDialog handler fills them in and
 * its lists keep titles and messages. Dialogs a test builds itself are worked through their child
 * widgets, found by object name.
 */
#include "RegistrationForm.h"
#include "SignInFixture.h"
#include "core/accounts/ActingUser.h"
#include "core/accounts/PortalLocks.h"
#include "core/security/AccessPolicy.h"
#include "support/DialogScript.h"
#include "support/ScriptedPrompts.h"
#include "ui/shell/AccountDialogs.h"
#include "ui/shell/LoginDialog.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QTest>

using namespace quellora;
using namespace quellora::test;

namespace {

// The new password the tests expect to be accepted. Its eleven characters clear the minimum of
// eight, and it differs from the passwords the logins start with, so verifying against it later
// shows that the change was stored.
const QString kOwnPassword = QStringLiteral("Jiko#Langu9");

// The action is pasted into the SQL text, so it must hold no single quote. Compare the count with
// a fixed number where setup writes no such entry, and otherwise with a count taken just before
// the step under test.
int auditCount(const QSqlDatabase &db, const QString &action) {
    return scalar(db, QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE action = '%1'").arg(action))
        .toInt();
}

// Takes the entry with the highest id, so entries of the same action left by the setup are passed
// over in favour of the newest one.
QString lastActor(const QSqlDatabase &db, const QString &action) {
    return scalar(db,
                  QStringLiteral("SELECT actor FROM audit_logs WHERE action = '%1' ORDER BY id DESC LIMIT 1")
                      .arg(action))
        .toString();
}

// The password form filled as a person leaves it.
void typePasswords(QDialog *dialog, const QString &current, const QString &fresh, const QString &again) {
    // The form a principal sets someone's password through has no current-password field, so this
    // one is skipped when missing. The two new-password fields are used unchecked: call this only
    // on forms that have both.
    if (auto *edit = dialogField<QLineEdit>(dialog, "currentPasswordEdit")) edit->setText(current);
    dialogField<QLineEdit>(dialog, "newPasswordEdit")->setText(fresh);
    dialogField<QLineEdit>(dialog, "confirmPasswordEdit")->setText(again);
}

// Asks isHidden(), not isVisible(): a label switched on inside a dialog that is not on screen
// counts as not visible, yet is no longer hidden. A missing or hidden label gives an empty string,
// which the tests read as "no error".
QString shownError(const QDialog *dialog) {
    const auto *label = dialogField<QLabel>(dialog, "errorLabel");
    return label && !label->isHidden() ? label->text() : QString();
}

// Builds a record in memory and writes nothing. The id 900 is not read from the users table; the
// username is what this record shares with the row addPrincipal inserts, so keep the two the same.
UserRecord principal() {
    UserRecord head;
    head.id = 900;
    head.username = QStringLiteral("head");
    head.fullName = QStringLiteral("Dr. Wanjiru Kamau");
    head.role = QStringLiteral("Principal");
    return head;
}

// The principal's own account, as the account operations read it from the file.
bool addAccount(const QSqlDatabase &db, const QString &username, const QString &fullName,
                const QString &role) {
    // The three-value arg() fills all places in one pass, so a percent sign in a name is not
    // expanded again, but a single quote would break the statement. No password is hashed here:
    // tests make such an account the current user directly instead of signing it in.
    return exec(db,
                QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, password_hash, "
                               "active, created_at) VALUES ('%1', '%2', '%3', 'pbkdf2_v1', 'x', 1, "
                               "'2026-01-01T08:00:00')")
                    .arg(username, fullName, role));
}

// Repeats the username, name and role of principal(), so the acting user is also a row in the
// accounts list.
bool addPrincipal(const QSqlDatabase &db) {
    return addAccount(db, QStringLiteral("head"), QStringLiteral("Dr. Wanjiru Kamau"),
                      QStringLiteral("Principal"));
}

// Joseph Mutua's login "jmutua" in the given role, with a password someone else set (the plain
// change marks it so): its owner chooses their own at the desk before anything else.
bool addLoginWithGivenPassword(const QSqlDatabase &db, const QString &role, const QString &given) {
    // Returns false when a step fails, so callers wrap it in QVERIFY.
    auto *dbm = DatabaseManager::instance();
    StaffRecord member;
    member.full_name = QStringLiteral("Joseph Mutua");
    member.network_username = QStringLiteral("jmutua");
    // A head makes the login and gives its first password, then leaves the desk.
    const UserRecord before = dbm->currentUser();
    // Must follow the copy taken above, or the user to put back would already be the head.
    signInHead();
    // The steps stop at the first that fails. The login has to exist before its role can be
    // updated, and changePassword comes last so that the given password, with its mark, replaces
    // the default one.
    const bool made =
        dbm->createUserAccount(member, dbm->defaultStaffPassword().value()) &&
        exec(db, QStringLiteral("UPDATE users SET role = '%1' WHERE username = 'jmutua'").arg(role)) &&
        dbm->changePassword(QStringLiteral("jmutua"), given);
    // Reached on failure too, because the outcome is kept in a variable and not returned early.
    // The tests that follow compare the current user with id 0, which a head left signed in would
    // upset.
    dbm->setCurrentUser(before);
    return made;
}

} // namespace

// Qt Test runs init() and cleanup() around each row of a data table as well, so rows never see
// each other's accounts or audit entries and may all reuse the same usernames.
class AccountDialogsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first init(): the application identity settles where the database
    // lives, so it has to be set before a fixture opens one.
    void initTestCase() {
        setApplicationIdentity();
        applyLightTheme(qApp);
    }

    // When this check fails Qt Test does not run the test function, so the tests use m_fixture
    // without looking at it again.
    void init() {
        m_fixture = std::make_unique<SignInFixture>();
        QVERIFY(m_fixture->ok());
    }

    // Also runs after a test that stopped at a failed check, so a principal or teacher it had
    // signed in does not carry over.
    void cleanup() {
        m_fixture.reset();
        DatabaseManager::instance()->setCurrentUser(UserRecord());
    }

    // A login whose password someone else set (here the plain change, which marks it) chooses its
    // own before the desk lets it in; cancelling, or a password the rules refuse, signs nobody in.
    void firstSignInChoosesOwnPassword_data() {
        // The last column steers the test as well: an empty text expects a sign-in, the word
        // "cancel" a rejected form, and anything else is the exact error the form must show.
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("formError"); // empty: saved
        QTest::newRow("chosen") << kOwnPassword << kOwnPassword << "";
        // The handler rejects the form before filling it, so the empty passwords of this row are
        // never typed.
        QTest::newRow("cancelled") << ""
                                   << ""
                                   << "cancel";
        // The repeat differs in its last digit alone and both are eleven characters long, so the
        // mismatch is the one thing left to refuse.
        QTest::newRow("the two differ") << kOwnPassword << "Jiko#Langu8"
                                        << "The two new passwords do not match.";
        // Ten characters, typed the same twice: neither length nor mismatch can be the reason for
        // refusal. The row holds only while this text equals the default staff password.
        QTest::newRow("the default again") << "plimbow804"
                                           << "plimbow804"
                                           << "The new password cannot be the default staff password.";
        // Six characters against a minimum of eight, the same in both fields.
        QTest::newRow("too short") << "Jiko#9"
                                   << "Jiko#9"
                                   << "The new password must be at least 8 characters long.";
    }

    void firstSignInChoosesOwnPassword() {
        QFETCH(QString, fresh);
        QFETCH(QString, again);
        QFETCH(QString, formError);
        auto *dbm = DatabaseManager::instance();
        const QString given = QStringLiteral("Mwanzo#2026");
        QVERIFY(addLoginWithGivenPassword(m_fixture->db(), QStringLiteral("Teacher"), given));
        // Counted after the setup, so entries made by giving the password do not matter. A saved
        // choice must add exactly one, and a cancelled or refused one none.
        const int changes = auditCount(m_fixture->db(), QStringLiteral("PASSWORD_CHANGED"));

        ScriptedPrompts prompts;
        // The form belongs to the code under test, so its error is copied out while the handler
        // still has hold of it.
        QString seenError;
        // The returned number is the form's result, as exec() would give it.
        prompts.onDialog = [&](QDialog *dialog) {
            if (formError == QLatin1String("cancel")) return int(QDialog::Rejected);
            // fillAndSave makes a handler out of a filling step and a later look at the form; the
            // trailing call runs that handler on this dialog at once.
            return fillAndSave([&](QDialog *form) { typePasswords(form, QString(), fresh, again); },
                               [&](QDialog *form) { seenError = shownError(form); })(dialog);
        };
        LoginDialog dialog;
        QVERIFY(showAndActivate(dialog));
        dialog.findChild<QLineEdit *>(QStringLiteral("usernameEdit"))->setText(QStringLiteral("jmutua"));
        dialog.findChild<QLineEdit *>(QStringLiteral("passwordEdit"))->setText(given);
        // Return submits the login, and the password form is opened and answered within this call,
        // so the checks below see the final state.
        QTest::keyClick(dialog.findChild<QLineEdit *>(QStringLiteral("passwordEdit")), Qt::Key_Return);

        QCOMPARE(prompts.dialogTitles, QStringList{QStringLiteral("Choose Your Own Password")});
        // Only a finished sign-in is entered as one: a password left unchosen signed nobody in.
        QCOMPARE(auditCount(m_fixture->db(), QStringLiteral("USER_LOGIN")), formError.isEmpty() ? 1 : 0);
        if (formError.isEmpty()) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(dbm->currentUser().username, QStringLiteral("jmutua"));
            // The session's copy of the mark has to be cleared as well as the stored one, which is
            // read back below.
            QVERIFY(!dbm->currentUser().mustChoosePassword);
            QCOMPARE(auditCount(m_fixture->db(), QStringLiteral("PASSWORD_CHANGED")), changes + 1);
            QCOMPARE(lastActor(m_fixture->db(), QStringLiteral("PASSWORD_CHANGED")),
                     QStringLiteral("jmutua"));
            // The given password must stop working once the owner has chosen another.
            QVERIFY(!dbm->verifyDeskUser(QStringLiteral("jmutua"), given));
            UserRecord signedIn;
            // Reads the account afresh into its own record, which shows that the cleared mark
            // reached the database and not just the current user.
            QVERIFY(dbm->verifyDeskUser(QStringLiteral("jmutua"), kOwnPassword, &signedIn));
            QVERIFY(!signedIn.mustChoosePassword);
            return;
        }
        // A cancelled form was never saved, so it has no error to compare.
        if (formError != QLatin1String("cancel")) QCOMPARE(seenError, formError);
        QVERIFY(dialog.isVisible());
        // Id 0 is what a default UserRecord carries here, meaning nobody is signed in.
        QCOMPARE(dbm->currentUser().id, 0);
        QCOMPARE(auditCount(m_fixture->db(), QStringLiteral("PASSWORD_CHANGED")), changes);
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("errorLabel"))->text(),
                 QStringLiteral("Choose a password of your own to sign in."));
        QVERIFY(dialog.findChild<QLineEdit *>(QStringLiteral("passwordEdit"))->text().isEmpty());
    }

    // Registering replaces every account and record: a head whose password another head set
    // chooses their own before the registration opens, as before any page; cancelling that
    // opens nothing. The consent is no sign-in, so no "USER_LOGIN" is written for it.
    void registrationAsksAHeadSetPasswordToBeReplacedFirst_data() {
        QTest::addColumn<bool>("chosen");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
    }

    void registrationAsksAHeadSetPasswordToBeReplacedFirst() {
        QFETCH(bool, chosen);
        auto *dbm = DatabaseManager::instance();
        const QString given = QStringLiteral("Mwanzo#2026");
        QVERIFY(addLoginWithGivenPassword(m_fixture->db(), QStringLiteral("Principal"), given));

        ScriptedPrompts prompts;
        // Two dialogs can arrive here, told apart by title. The password form is filled in the
        // "chosen" row; the registration dialog is rejected in any case, since the test needs to
        // see it open and not go through with it.
        prompts.onDialog = [&](QDialog *dialog) {
            if (!chosen || dialog->windowTitle() != QLatin1String("Choose Your Own Password"))
                return int(QDialog::Rejected);
            return fillAndSave(
                [&](QDialog *form) { typePasswords(form, QString(), kOwnPassword, kOwnPassword); })(dialog);
        };
        LoginDialog dialog;
        QVERIFY(showAndActivate(dialog));
        auto *registerButton = dialog.findChild<QPushButton *>(QStringLiteral("registerSchoolButton"));
        QVERIFY(registerButton);
        dialog.findChild<QLineEdit *>(QStringLiteral("usernameEdit"))->setText(QStringLiteral("jmutua"));
        dialog.findChild<QLineEdit *>(QStringLiteral("passwordEdit"))->setText(given);
        // The name and password typed on the login card serve as the head's consent, so both
        // fields are filled before the click.
        QTest::mouseClick(registerButton, Qt::LeftButton);

        // The whole list is compared, so the order counts too: the registration may open only
        // after the password form, and not at all when that was cancelled.
        QCOMPARE(prompts.dialogTitles, chosen ? (QStringList{QStringLiteral("Choose Your Own Password"),
                                                             QStringLiteral("Register Your School")})
                                              : QStringList{QStringLiteral("Choose Your Own Password")});
        QCOMPARE(auditCount(m_fixture->db(), QStringLiteral("USER_LOGIN")), 0);
        QCOMPARE(dbm->currentUser().id, 0);
        UserRecord checked;
        // Chosen: the new password verifies and the mark is gone. Cancelled: the given one still
        // verifies and the mark stays. The mark is therefore the opposite of the row's flag.
        QVERIFY(dbm->verifyDeskUser(QStringLiteral("jmutua"), chosen ? kOwnPassword : given, &checked));
        QCOMPARE(checked.mustChoosePassword, !chosen);
        if (!chosen)
            QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("errorLabel"))->text(),
                     QStringLiteral("Choose a password of your own before registering the school."));
    }

    // An account with its own password signs in as before, without being asked.
    void ownPasswordSignsInWithoutAsking() {
        QVERIFY(m_fixture->createTeacherLogin() > 0);
        ScriptedPrompts prompts;
        LoginDialog dialog;
        QVERIFY(showAndActivate(dialog));
        dialog.findChild<QLineEdit *>(QStringLiteral("usernameEdit"))->setText(SignInFixture::kUsername);
        dialog.findChild<QLineEdit *>(QStringLiteral("passwordEdit"))->setText(SignInFixture::kPassword);
        QTest::keyClick(dialog.findChild<QLineEdit *>(QStringLiteral("passwordEdit")), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // No handler is set because no dialog is expected; one that opened would leave its title
        // here.
        QVERIFY(prompts.dialogTitles.isEmpty());
        QCOMPARE(DatabaseManager::instance()->currentUser().username, SignInFixture::kUsername);
    }

    // File → "Change Password…": the current password, the new one twice.
    void changeOwnPassword_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("formError");
        QTest::newRow("changed") << SignInFixture::kPassword << kOwnPassword << kOwnPassword << "";
        // The current password is off by one digit while the new pair is acceptable, so the
        // current one alone can cause the refusal.
        QTest::newRow("wrong current")
            << "Mvua-2025 pass" << kOwnPassword << kOwnPassword << "The current password is not correct.";
        QTest::newRow("the two differ") << SignInFixture::kPassword << kOwnPassword << "Jiko#Langu8"
                                        << "The two new passwords do not match.";
    }

    void changeOwnPassword() {
        QFETCH(QString, current);
        QFETCH(QString, fresh);
        QFETCH(QString, again);
        QFETCH(QString, formError);
        auto *dbm = DatabaseManager::instance();
        QVERIFY(m_fixture->createTeacherLogin() > 0);
        // The teacher authenticates first, because this purpose of the dialog is a person changing
        // their own password.
        QVERIFY(dbm->authenticateUser(SignInFixture::kUsername, SignInFixture::kPassword));
        ChangePasswordDialog dialog(ChangePasswordDialog::Purpose::Own, SignInFixture::kUsername);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Change Password"));
        typePasswords(&dialog, current, fresh, again);
        // The test owns this dialog, so it fills and saves it directly, without a ScriptedPrompts
        // handler.
        const int result = pressSave(&dialog);
        QCOMPARE(result == QDialog::Accepted, formError.isEmpty());
        QCOMPARE(shownError(&dialog), formError);
        // A plain total is enough here: making the teacher login is expected to leave no such
        // entry, so a saved change brings the count from 0 to 1.
        QCOMPARE(auditCount(m_fixture->db(), QStringLiteral("PASSWORD_CHANGED")),
                 formError.isEmpty() ? 1 : 0);
        // Tried with the new password in each row, so a refused form must also have left the
        // stored password alone.
        QCOMPARE(dbm->verifyDeskUser(SignInFixture::kUsername, kOwnPassword), formError.isEmpty());
    }

    // The principal makes one unused login a Bursar: it still signs in nowhere, the default
    // staff password least of all, so nobody walks into the fee desk through it. The principal
    // gives another login its first password, which its owner must then replace.
    void principalManagesAccounts() {
        auto *dbm = DatabaseManager::instance();
        QVERIFY(addPrincipal(m_fixture->db()));
        StaffRecord bursar;
        bursar.full_name = QStringLiteral("Faith Achieng");
        bursar.network_username = QStringLiteral("fachieng");
        StaffRecord teacher;
        teacher.full_name = QStringLiteral("Peter Kiptoo");
        teacher.network_username = QStringLiteral("pkiptoo");
        // Both logins get the default staff password, which the list reports as "Not yet given a
        // password".
        QVERIFY(makeLoginAsHead(bursar, dbm->defaultStaffPassword().value()));
        QVERIFY(makeLoginAsHead(teacher, dbm->defaultStaffPassword().value()));
        // A date far ahead keeps the lock in force whenever the test is run.
        QVERIFY(exec(m_fixture->db(), QStringLiteral("UPDATE users SET locked_until = '2099-01-01T00:00:00Z' "
                                                     "WHERE username = 'pkiptoo'")));
        // Has to come before the accounts dialog is built, since the dialog fills its list for the
        // current user while it is being constructed.
        dbm->setCurrentUser(principal());

        ScriptedPrompts prompts;
        UserAccountsDialog accounts;
        auto *table = accounts.findChild<QTableWidget *>(QStringLiteral("accountsTable"));
        QCOMPARE(table->rowCount(), 3);
        // Looks the row up by username on each call, so the checks do not depend on the list's
        // order. Gives -1 for an unknown name, which cells() does not test for: ask it only about
        // accounts known to be listed.
        const auto rowOf = [table](const QString &username) {
            for (int row = 0; row < table->rowCount(); ++row)
                if (table->item(row, 0)->text() == username) return row;
            return -1;
        };
        // Joins the six cells of a row: username, full name, role, active, locked and the password
        // note. An empty note leaves the text ending in a bar, as in the head's row.
        const auto cells = [table, &rowOf](const QString &username) {
            QStringList texts;
            for (int column = 0; column < table->columnCount(); ++column)
                texts << table->item(rowOf(username), column)->text();
            return texts.join(QLatin1Char('|'));
        };
        QCOMPARE(cells(QStringLiteral("pkiptoo")),
                 QStringLiteral("pkiptoo|Peter Kiptoo|Teacher|Yes|Yes|Not yet given a password"));
        QCOMPARE(cells(QStringLiteral("head")), QStringLiteral("head|Dr. Wanjiru Kamau|Principal|Yes|No|"));

        // The buttons act on the selected row, so each action below starts by selecting its
        // account.
        table->selectRow(rowOf(QStringLiteral("fachieng")));
        auto *roleBox = accounts.findChild<QComboBox *>(QStringLiteral("roleBox"));
        roleBox->setCurrentText(QStringLiteral("Bursar"));
        accounts.findChild<QPushButton *>(QStringLiteral("setRoleButton"))->click();
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(cells(QStringLiteral("fachieng")),
                 QStringLiteral("fachieng|Faith Achieng|Bursar|Yes|No|Not yet given a password"));
        QCOMPARE(lastActor(m_fixture->db(), QStringLiteral("USER_ROLE_CHANGED")), QStringLiteral("head"));
        // A colleague who knows the default staff password gets nowhere with the new Bursar login.
        QVERIFY(!dbm->verifyDeskUser(QStringLiteral("fachieng"), dbm->defaultStaffPassword().value()));
        QVERIFY(
            !dbm->authenticatePortalUser(QStringLiteral("fachieng"), dbm->defaultStaffPassword().value()));

        table->selectRow(rowOf(QStringLiteral("pkiptoo")));
        accounts.findChild<QPushButton *>(QStringLiteral("unlockButton"))->click();
        QCOMPARE(cells(QStringLiteral("pkiptoo")),
                 QStringLiteral("pkiptoo|Peter Kiptoo|Teacher|Yes|No|Not yet given a password"));
        QCOMPARE(auditCount(m_fixture->db(), QStringLiteral("USER_UNLOCKED")), 1);
        // Set only now, because the role change and the unlock before it need no dialog. A check
        // that fails inside the lambda leaves just the lambda; Qt Test still records the failure.
        prompts.onDialog = fillAndSave([](QDialog *form) {
            QCOMPARE(form->windowTitle(), QStringLiteral("Set Password"));
            // The principal is not asked for the teacher's old password, so typePasswords gets an
            // empty one.
            QVERIFY(!dialogField<QLineEdit>(form, "currentPasswordEdit"));
            typePasswords(form, QString(), kOwnPassword, kOwnPassword);
        });
        accounts.findChild<QPushButton *>(QStringLiteral("setPasswordButton"))->click();
        QCOMPARE(lastActor(m_fixture->db(), QStringLiteral("PASSWORD_CHANGED")), QStringLiteral("head"));
        QCOMPARE(cells(QStringLiteral("pkiptoo")), QStringLiteral("pkiptoo|Peter Kiptoo|Teacher|Yes|No|"));

        // The given password signs in at the desk only to be replaced, and on the portal not yet.
        QVERIFY(!dbm->verifyDeskUser(QStringLiteral("pkiptoo"), dbm->defaultStaffPassword().value()));
        UserRecord signedIn;
        QVERIFY(dbm->verifyDeskUser(QStringLiteral("pkiptoo"), kOwnPassword, &signedIn));
        QVERIFY(signedIn.mustChoosePassword);
        QString error;
        QVERIFY(!dbm->authenticatePortalUser(QStringLiteral("pkiptoo"), kOwnPassword, nullptr, &error));
        QCOMPARE(error, QStringLiteral("Choose your own password at the school's computer first."));

        // Disabling and enabling another account.
        table->selectRow(rowOf(QStringLiteral("fachieng")));
        // One button does both jobs, and its text follows the state of the selected account.
        auto *active = accounts.findChild<QPushButton *>(QStringLiteral("activeButton"));
        QCOMPARE(active->text(), QStringLiteral("Disable"));
        active->click();
        QCOMPARE(cells(QStringLiteral("fachieng")),
                 QStringLiteral("fachieng|Faith Achieng|Bursar|No|No|Not yet given a password"));
        QCOMPARE(active->text(), QStringLiteral("Enable"));
        // Clicked without selecting again, so the selection has to survive the refresh that
        // followed the first click.
        active->click();
        QCOMPARE(cells(QStringLiteral("fachieng")),
                 QStringLiteral("fachieng|Faith Achieng|Bursar|Yes|No|Not yet given a password"));
    }

    // An account locked on the portal only shows as locked, and "Lift Lock" lifts that lock too.
    void liftLockLiftsThePortalLock() {
        auto *dbm = DatabaseManager::instance();
        QVERIFY(addPrincipal(m_fixture->db()));
        QVERIFY(m_fixture->createTeacherLogin() > 0);
        // Locked by a phone: five wrong passwords counted in the school file, as any desk's portal
        // counts them.
        PortalLocks portal(m_fixture->db());
        const QString account = PortalLocks::accountKey(SignInFixture::kUsername);
        // Counts up to the limit constant, not a literal number, so the last round is the one that
        // locks the account even if the limit changes.
        for (int i = 0; i < PortalLocks::kMaxFailures; ++i)
            QVERIFY(portal.recordFailure(PortalLocks::addressKey(QStringLiteral("10.0.0.7")), account));
        dbm->setCurrentUser(principal());
        ScriptedPrompts prompts;
        UserAccountsDialog accounts;
        auto *table = accounts.findChild<QTableWidget *>(QStringLiteral("accountsTable"));
        int row = -1;
        for (int candidate = 0; candidate < table->rowCount(); ++candidate)
            if (table->item(candidate, 0)->text() == SignInFixture::kUsername) row = candidate;
        QVERIFY(row >= 0);
        // Column 4 is the locked state. The test never sets locked_until on the users row, so this
        // "Yes" has to come from the portal's count.
        QCOMPARE(table->item(row, 4)->text(), QStringLiteral("Yes"));
        table->selectRow(row);
        auto *unlock = accounts.findChild<QPushButton *>(QStringLiteral("unlockButton"));
        QVERIFY(unlock->isEnabled());
        unlock->click();
        QVERIFY(prompts.messages.isEmpty());
        // Asks the lock store itself, so a table that merely showed "No" would not be enough.
        QCOMPARE(portal.refuses({account}).value(), false);
        QCOMPARE(table->item(row, 4)->text(), QStringLiteral("No"));
        // With nothing left to lift, the button must be off for the row still selected.
        QVERIFY(!unlock->isEnabled());
        QCOMPARE(auditCount(m_fixture->db(), QStringLiteral("USER_UNLOCKED")), 1);
    }

    // "Switch Signed-In User": wrong passwords typed for an account are that account's entries,
    // not the entries of the user still signed in.
    void switchingUserRecordsFailuresUnderTheAccountTyped() {
        auto *dbm = DatabaseManager::instance();
        QVERIFY(m_fixture->createTeacherLogin() > 0);
        // Someone else is signed in on purpose: with nobody there, an entry under the wrong name
        // could not be told from a right one.
        dbm->setCurrentUser(principal());
        ScriptedPrompts prompts;
        LoginDialog dialog;
        QVERIFY(showAndActivate(dialog));
        dialog.findChild<QLineEdit *>(QStringLiteral("usernameEdit"))->setText(SignInFixture::kUsername);
        dialog.findChild<QLineEdit *>(QStringLiteral("passwordEdit"))->setText(QStringLiteral("guess"));
        QTest::keyClick(dialog.findChild<QLineEdit *>(QStringLiteral("passwordEdit")), Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QCOMPARE(auditCount(m_fixture->db(), QStringLiteral("AUTH_FAILED")), 1);
        QCOMPARE(lastActor(m_fixture->db(), QStringLiteral("AUTH_FAILED")), SignInFixture::kUsername);
        // The failed attempt must also leave the principal signed in.
        QCOMPARE(dbm->currentUser().username, QStringLiteral("head"));
    }

    // What the operations refuse reaches the principal as a warning, and nothing changes.
    void refusalsAreShown() {
        auto *dbm = DatabaseManager::instance();
        dbm->setCurrentUser(principal());
        QVERIFY(
            exec(m_fixture->db(),
                 QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, password_hash, "
                                "active, created_at) VALUES ('head', 'Dr. Wanjiru Kamau', 'Principal', "
                                "'pbkdf2_v1', 'x', 1, '2026-01-01T08:00:00')")));
        ScriptedPrompts prompts;
        UserAccountsDialog accounts;
        auto *table = accounts.findChild<QTableWidget *>(QStringLiteral("accountsTable"));
        // The principal's row is the only one, so row 0 is the acting user's own account, which
        // the disable button must refuse to touch.
        QCOMPARE(table->rowCount(), 1);
        table->selectRow(0);
        accounts.findChild<QPushButton *>(QStringLiteral("activeButton"))->click();
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages.first().kind, QStringLiteral("warning"));
        QVERIFY2(
            prompts.messages.first().text.startsWith(QStringLiteral("You cannot change your own account")),
            qPrintable(prompts.messages.first().text));
        // Column 3 is the active state: the refusal came before any change.
        QCOMPARE(table->item(0, 3)->text(), QStringLiteral("Yes"));

        // A teacher who reaches the dialog anyway is refused the list itself.
        QVERIFY(addAccount(m_fixture->db(), QStringLiteral("tom"), QStringLiteral("Tom"),
                           QStringLiteral("Teacher")));
        UserRecord teacher;
        teacher.id = 5;
        teacher.username = QStringLiteral("tom");
        teacher.role = QStringLiteral("Teacher");
        dbm->setCurrentUser(teacher);
        // Emptied so that the count below covers the second dialog alone.
        prompts.messages.clear();
        // Building the dialog is enough to be refused: the list is loaded in the constructor, so
        // the warning is there without a click.
        UserAccountsDialog refused;
        QCOMPARE(refused.findChild<QTableWidget *>(QStringLiteral("accountsTable"))->rowCount(), 0);
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages.first().text, AccessPolicy::accountsRefusal(QStringLiteral("Teacher")));
    }

    // Both dialogs in both themes; with QUELLORA_SCREENSHOT_DIR set the pictures are kept there.
    void rendersInBothThemes_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void rendersInBothThemes() {
        QFETCH(bool, dark);
        dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
        auto *dbm = DatabaseManager::instance();
        QVERIFY(m_fixture->createTeacherLogin() > 0);
        QVERIFY(addPrincipal(m_fixture->db()));
        // Has no WHERE, so it locks the teacher and the principal, the accounts present so far.
        // The bursar is made afterwards and stays unlocked, which puts both states in the picture.
        QVERIFY(
            exec(m_fixture->db(), QStringLiteral("UPDATE users SET locked_until = '2099-01-01T00:00:00Z'")));
        StaffRecord bursar;
        bursar.full_name = QStringLiteral("Faith Achieng");
        bursar.network_username = QStringLiteral("fachieng");
        QVERIFY(makeLoginAsHead(bursar, dbm->defaultStaffPassword().value()));
        dbm->setCurrentUser(principal());
        ScriptedPrompts prompts;

        ChangePasswordDialog choice(ChangePasswordDialog::Purpose::FirstSignIn, QStringLiteral("jmutua"));
        ChangePasswordDialog own(ChangePasswordDialog::Purpose::Own, QStringLiteral("aotieno"));
        // The two new passwords differ, so saving leaves the form open with its error showing,
        // ready to be pictured.
        typePasswords(&own, QStringLiteral("x"), QStringLiteral("Jiko#Langu9"),
                      QStringLiteral("Jiko#Langu8"));
        pressSave(&own);
        UserAccountsDialog accounts;
        accounts.findChild<QTableWidget *>(QStringLiteral("accountsTable"))->selectRow(0);
        // Empty when the variable is not set; each dialog is then still drawn and checked, but no
        // file is written.
        const QString folder = qEnvironmentVariable("QUELLORA_SCREENSHOT_DIR");
        // Holds plain pointers to the three local dialogs, which outlive the loop. The names
        // become file names: the last one in the dark row is saved as "user-accounts-dark.png".
        const QList<std::pair<QDialog *, QString>> shots{{&choice, QStringLiteral("choose-password")},
                                                         {&own, QStringLiteral("change-password")},
                                                         {&accounts, QStringLiteral("user-accounts")}};
        for (const auto &[dialog, name] : shots) {
            // Shown and active before the grab, so the picture has the final layout and the focus
            // a person would see.
            QVERIFY(showAndActivate(*dialog));
            const QImage image = dialog->grab().toImage();
            QVERIFY(!image.isNull());
            if (!folder.isEmpty()) {
                QVERIFY(QDir().mkpath(folder));
                QVERIFY(image.save(
                    QStringLiteral("%1/%2-%3.png")
                        .arg(folder, name, dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            }
            // Hidden again so the next dialog can become the active window without this one beside
            // it.
            dialog->hide();
        }
        applyLightTheme(qApp);
    }

private:
    // A pointer, so that cleanup() can end one test's school before init() makes the next.
    std::unique_ptr<SignInFixture> m_fixture;
};

// Supplies a main() with a QApplication, which the widgets need before any of them is built.
QTEST_MAIN(AccountDialogsTest)
#include "tst_accountdialogs.moc"
