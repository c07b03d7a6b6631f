/*
 * Exercises LoginDialog as a person would use it: a case builds a dialog on a throwaway
 * SignInFixture, finds its widgets by object name, types, clicks or presses keys, and then checks
 * what is left behind. Outcomes are read from the dialog's result and error line, from
 * DatabaseManager's current user, from the audit rows and from the name remembered for this
 * workstation. That state is shared by the whole process, so the fixture is rebuilt and the
 * remembered name cleared before each case and each data row. Where a button opens a second
 * dialog, ScriptedPrompts stands in for the person, and it has to be set up before the click.
 */
#include "RegistrationForm.h"
#include "SignInFixture.h"
#include "core/accounts/DeskUsername.h"
#include "support/ScriptedPrompts.h"
#include "ui/pages/settings/InstitutionalSetupWizard.h"
#include "ui/shell/LoginDialog.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace quellora;
using namespace quellora::test;

namespace {

// The password that signs in the account made by createTeacherLogin(). Cases that need a refusal
// replace it or add a character to it.
const QString kPassword = SignInFixture::kPassword;

// Borrowed pointers to the widgets of one dialog, which owns them, so a Parts must not be used
// after its dialog is gone.
struct Parts {
    QFrame *brand;
    QLineEdit *username;
    QLineEdit *password;
    QLabel *school;
    QLabel *error;
    QPushButton *signIn;
};

// The values fill Parts by position, so their order must follow the fields: swapping the two line
// edits or the two labels would still compile. The object names must match the dialog's, since
// findChild gives null for a name no child has and the cases use the pointers directly.
Parts partsOf(const LoginDialog &dialog) {
    return {dialog.findChild<QFrame *>(QStringLiteral("brandPanel")),
            dialog.findChild<QLineEdit *>(QStringLiteral("usernameEdit")),
            dialog.findChild<QLineEdit *>(QStringLiteral("passwordEdit")),
            dialog.findChild<QLabel *>(QStringLiteral("schoolLabel")),
            dialog.findChild<QLabel *>(QStringLiteral("errorLabel")),
            dialog.findChild<QPushButton *>(QStringLiteral("signInButton"))};
}

// Types the two sign-in fields as a person would leave them.
void typeCredentials(const Parts &parts, const QString &username, const QString &password) {
    // setText replaces the whole content, so a name the dialog proposed is overwritten rather than
    // added to.
    parts.username->setText(username);
    parts.password->setText(password);
}

// Counts the audit rows of one action. The action is pasted between quotes in the SQL, so it has
// to be a plain word without a quote in it.
int auditCount(const QSqlDatabase &db, const QString &action) {
    return scalar(db, QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE action = '%1'").arg(action))
        .toInt();
}

// The registration form filled and submitted as a person would.
std::function<int(QDialog *)> submitting(const RegistrationForm &form) {
    // The form is captured by value, because callers pass a temporary that is gone by the time the
    // dialog opens. The value handed back is the registration dialog's own result after the click,
    // so a form that refuses its input is not reported as accepted.
    return [form](QDialog *registration) {
        fillRegistrationForm(*registration, form);
        formButton(*registration, "submitButton")->click();
        return registration->result();
    };
}

} // namespace

// Qt Test runs each private slot as a case, once per row of the slot with the same name plus
// "_data", and calls init() and cleanup() around every row. A failed check returns from the
// function it stands in, so the lines after it do not run.
class LoginDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first case. The light theme is the common starting point;
    // rendersInBothThemes() returns to it at its end.
    void initTestCase() {
        setApplicationIdentity();
        applyLightTheme(qApp);
    }

    // A failure here makes Qt Test skip the body of the case, so the cases can take a working
    // fixture for granted.
    void init() {
        m_fixture = std::make_unique<SignInFixture>();
        QVERIFY(m_fixture->ok());
        // Each case starts at a workstation where nobody has signed in yet.
        QVERIFY(rememberDeskUsername(QString()));
    }

    // Dropping the fixture here means the old one is gone before init() builds the next. Otherwise
    // make_unique would construct the new one while the old one was still alive.
    void cleanup() { m_fixture.reset(); }

    // The focus is in Username with the name proposed selected, so a person who is not the last
    // one here types their own name over it.
    void prefillAndFocus_data() {
        // A null name stands for a workstation where no name was ever stored, while the row of
        // blanks is really stored and has to come out as an empty field.
        QTest::addColumn<QString>("lastUsername");
        QTest::newRow("first sign-in") << QString();
        QTest::newRow("remembered name") << QStringLiteral("aotieno");
        QTest::newRow("remembered blanks") << QStringLiteral("   ");
    }

    void prefillAndFocus() {
        QFETCH(QString, lastUsername);
        // isNull() and not isEmpty(): only the first row skips the store and relies on the cleared
        // name from init().
        if (!lastUsername.isNull()) QVERIFY(rememberDeskUsername(lastUsername));
        LoginDialog dialog;
        const Parts parts = partsOf(dialog);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Sign In"));
        // Covers all three rows with one rule: "aotieno" stays as it is, and both the null name
        // and the three blanks give an empty field.
        QCOMPARE(parts.username->text(), lastUsername.trimmed());
        QCOMPARE(parts.username->placeholderText(), QStringLiteral("Enter your username"));
        QVERIFY(parts.password->text().isEmpty());
        QCOMPARE(parts.password->echoMode(), QLineEdit::Password);
        QCOMPARE(parts.password->placeholderText(), QStringLiteral("Enter your password"));
        // The dialog is not shown yet, so isVisible() would be false for every child. isHidden()
        // tells whether the label itself was hidden.
        QVERIFY(parts.error->isHidden());
        QVERIFY(parts.signIn->isDefault());
        // Activation is needed before focus can be checked, since QApplication::focusWidget()
        // reports a widget only while a window of the application is active.
        QVERIFY(showAndActivate(dialog));
        QCOMPARE(QApplication::focusWidget(), parts.username);
        QCOMPARE(parts.username->selectedText(), parts.username->text());
        // The keys go to whatever has the focus. With "aotieno" proposed and selected the result
        // is "bursar"; had the selection been lost, the old name would still be part of the text.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("bursar"));
        QCOMPARE(parts.username->text(), QStringLiteral("bursar"));
        QVERIFY(parts.password->text().isEmpty());
    }

    // The start-up window proposes only the name last used at this workstation: the one the school
    // file remembers from whichever desk signed in last (a previous version's) is not proposed,
    // and a sign-in here writes no name into the school file.
    void startUpProposesThisWorkstationsName() {
        QVERIFY(m_fixture->createTeacherLogin() > 0);
        // Puts a different name in the school file than the workstation has, so a dialog reading
        // the wrong source would show "admin".
        QVERIFY(DatabaseManager::instance()->setSetting(QStringLiteral("last_username"),
                                                        QStringLiteral("admin")));
        {
            // The inner scope destroys this dialog before the second one is built, so the second
            // can get the name only from what was stored.
            LoginDialog dialog;
            const Parts parts = partsOf(dialog);
            QCOMPARE(parts.username->text(), QString());
            QVERIFY(showAndActivate(dialog));
            QCOMPARE(QApplication::focusWidget(), parts.username);
            typeCredentials(parts, QStringLiteral("aotieno"), kPassword);
            QTest::mouseClick(parts.signIn, Qt::LeftButton);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        QCOMPARE(rememberedDeskUsername(), QStringLiteral("aotieno"));
        // Still "admin" after "aotieno" signed in, which shows that the sign-in left the school
        // file's setting alone.
        QCOMPARE(DatabaseManager::instance()->getSetting(QStringLiteral("last_username")).value(),
                 QStringLiteral("admin"));
        LoginDialog next;
        QCOMPARE(partsOf(next).username->text(), QStringLiteral("aotieno"));
    }

    // "Switch Signed-In User" opens with the username empty and the focus on it, whoever signed
    // in last: a clerk who types their own username and a wrong password there counts one failure
    // against their own account and none against the principal remembered from before.
    void switchingUserStartsOnAnEmptyUsername() {
        // Two accounts are needed here: the clerk who mistypes, and the principal whose name is
        // remembered and whose counter must not move.
        QVERIFY(m_fixture->createTeacherLogin() > 0);
        UserRecord principal;
        principal.username = QStringLiteral("admin");
        principal.role = QStringLiteral("Principal");
        QVERIFY(onTheAccounts(principal).id > 0);
        QVERIFY(rememberDeskUsername(QStringLiteral("admin")));
        // The purpose is what differs from the start-up window: "admin" is remembered at this
        // point, yet the field has to be empty.
        LoginDialog dialog(nullptr, LoginDialog::Purpose::SwitchUser);
        const Parts parts = partsOf(dialog);
        QCOMPARE(parts.username->text(), QString());
        QVERIFY(showAndActivate(dialog));
        QCOMPARE(QApplication::focusWidget(), parts.username);

        // Every key goes to the current focus rather than to a named field, so the case also
        // proves the path from Username by Tab to Password and by Return to the sign-in attempt.
        QTest::keyClicks(QApplication::focusWidget(), SignInFixture::kUsername);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("a wrong guess"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

        // One failure leaves four attempts, so the account locks at the fifth.
        QCOMPARE(parts.error->text(),
                 QStringLiteral("Invalid username or password (4 attempt(s) remaining before lockout)."));
        // Each row comes back as its columns joined by "|", and the ORDER BY fixes the sequence.
        // "admin|0" means the failure was not charged to the remembered principal.
        QCOMPARE(
            queryRows(m_fixture->db(), QStringLiteral("SELECT username, failed_attempts FROM users ORDER BY "
                                                      "username")),
            (QStringList{QStringLiteral("admin|0"), SignInFixture::kUsername + QStringLiteral("|1")}));
    }

    // Blank names fall back to the set-up prompt, and a real name is trimmed before it is shown.
    void schoolLine_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("name trimmed")
            << QStringLiteral("  Mwangaza Academy ") << QStringLiteral("Mwangaza Academy");
        QTest::newRow("empty") << QString(QLatin1String("")) << QStringLiteral("Set Up Your School");
        QTest::newRow("blanks") << QStringLiteral("   ") << QStringLiteral("Set Up Your School");
        QTest::newRow("markup stays text")
            << QStringLiteral("<b>St. Mary's</b>") << QStringLiteral("<b>St. Mary's</b>");
    }

    void schoolLine() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        // The name is stored before the dialog is built, because the dialog is checked straight
        // after construction without being shown.
        QVERIFY(DatabaseManager::instance()->setSetting(QStringLiteral("school_name"), stored));
        LoginDialog dialog;
        const Parts parts = partsOf(dialog);
        QCOMPARE(parts.school->text(), shown);
        // Comparing the text is not enough for the markup row: a label that rendered the tags
        // would still return them from text(). Only the plain format shows them literally.
        QCOMPARE(parts.school->textFormat(), Qt::PlainText);
    }

    // The panel is shown from a dialog width of 640 upwards: 639 hides it, 640 brings it back and
    // 500 hides it again. Testing both sides of the limit catches a comparison that is off by one.
    void brandPanelFollowsWidth() {
        LoginDialog dialog;
        const Parts parts = partsOf(dialog);
        QVERIFY(showAndActivate(dialog));
        QCOMPARE(parts.brand->width(), 310);
        dialog.resize(639, 480);
        // Polls rather than checking once, since the effect of a resize may arrive only after
        // events have been processed.
        QTRY_VERIFY(!parts.brand->isVisible());
        dialog.resize(640, 480);
        QTRY_VERIFY(parts.brand->isVisible());
        dialog.resize(500, 480);
        QTRY_VERIFY(!parts.brand->isVisible());
        // Narrow, the form still fits without sideways scrolling.
        QVERIFY(parts.signIn->isVisible());
        QVERIFY(parts.signIn->width() <= dialog.width());
    }

    // A username of blanks counts as missing even when the password beside it is right.
    void missingFieldsAreRefusedBeforeSignIn_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::newRow("both empty") << QString() << QString();
        QTest::newRow("username of blanks") << QStringLiteral("    ") << kPassword;
        QTest::newRow("no password") << QStringLiteral("aotieno") << QString();
    }

    void missingFieldsAreRefusedBeforeSignIn() {
        QFETCH(QString, username);
        QFETCH(QString, password);
        // The account exists, so the refusal in the last row comes from the empty password and not
        // from an unknown name.
        m_fixture->createTeacherLogin();
        LoginDialog dialog;
        const Parts parts = partsOf(dialog);
        QVERIFY(showAndActivate(dialog));
        typeCredentials(parts, username, password);
        QTest::mouseClick(parts.signIn, Qt::LeftButton);
        QVERIFY(!parts.error->isHidden());
        QCOMPARE(parts.error->text(), QStringLiteral("Please enter both your username and password."));
        // Rejected is also the value a dialog holds before it has been closed at all. The
        // visibility check on the next line is what shows that it is still open.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(dialog.isVisible());
        // The fields keep exactly what was typed: the four blanks are judged as empty but not
        // removed from the field.
        QCOMPARE(parts.username->text(), username);
        QCOMPARE(parts.password->text(), password);
        // No failed attempt is recorded, so an incomplete form costs the account none of its
        // attempts before lockout.
        QCOMPARE(auditCount(m_fixture->db(), QStringLiteral("AUTH_FAILED")), 0);
        QCOMPARE(DatabaseManager::instance()->currentUser().id, 0);
    }

    void acceptedSignInSignsTheUserIn() {
        const int id = m_fixture->createTeacherLogin();
        LoginDialog dialog;
        const Parts parts = partsOf(dialog);
        QVERIFY(showAndActivate(dialog));
        // The blanks around the name are deliberate: "  aotieno " has to sign in as "aotieno", and
        // the trimmed form is also what gets remembered below.
        typeCredentials(parts, QStringLiteral("  aotieno "), kPassword);
        // Return in the password field goes through the default button, so this covers the
        // keyboard route while other cases use the mouse.
        QTest::keyClick(parts.password, Qt::Key_Return);

        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.signedInUser().id, id);
        QCOMPARE(dialog.signedInUser().username, QStringLiteral("aotieno"));
        QCOMPARE(dialog.signedInUser().fullName, QStringLiteral("Amina Otieno"));
        QCOMPARE(dialog.signedInUser().role, QStringLiteral("Teacher"));
        QVERIFY(dialog.signedInUser().active);
        // The user is held in two places, by the dialog for its caller and by DatabaseManager for
        // the rest of the program, and both must name the same account.
        QCOMPARE(DatabaseManager::instance()->currentUser().id, id);
        QCOMPARE(rememberedDeskUsername(), QStringLiteral("aotieno"));
        QCOMPARE(auditCount(m_fixture->db(), QStringLiteral("USER_LOGIN")), 1);

        // The next dialog remembers the name and waits for the password.
        LoginDialog next;
        QCOMPARE(partsOf(next).username->text(), QStringLiteral("aotieno"));
    }

    // The message tells a known account from an unknown one: only a real account has a counter, so
    // "nobody" gets no number of remaining attempts.
    void refusedSignInKeepsTheDialogOpen_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password")
            << QStringLiteral("aotieno") << QStringLiteral("guess")
            << QStringLiteral("Invalid username or password (4 attempt(s) remaining before lockout).");
        // Passwords are compared as typed. Unlike the username, one blank added at the end makes
        // the right password wrong.
        QTest::newRow("password blanks are kept")
            << QStringLiteral("aotieno") << kPassword + QLatin1Char(' ')
            << QStringLiteral("Invalid username or password (4 attempt(s) remaining before lockout).");
        QTest::newRow("unknown user")
            << QStringLiteral("nobody") << kPassword << QStringLiteral("Invalid username or password.");
    }

    void refusedSignInKeepsTheDialogOpen() {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, message);
        m_fixture->createTeacherLogin();
        // A marker that no row types. Finding it unchanged at the end proves that a refused name
        // is not remembered.
        QVERIFY(rememberDeskUsername(QStringLiteral("before")));
        LoginDialog dialog;
        const Parts parts = partsOf(dialog);
        QVERIFY(showAndActivate(dialog));
        typeCredentials(parts, username, password);
        QTest::mouseClick(parts.signIn, Qt::LeftButton);

        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!parts.error->isHidden());
        QCOMPARE(parts.error->text(), message);
        // The whole refused password is selected and has the focus, so the next attempt can be
        // typed straight over it.
        QCOMPARE(parts.password->selectedText(), password);
        QCOMPARE(QApplication::focusWidget(), parts.password);
        QCOMPARE(dialog.signedInUser().id, 0);
        QCOMPARE(DatabaseManager::instance()->currentUser().id, 0);
        QCOMPARE(rememberedDeskUsername(), QStringLiteral("before"));
    }

    // The card stays until the school is registered, whatever the set-up wizard wrote.
    void registrationCardOnlyBeforeTheSchoolIsRegistered_data() {
        QTest::addColumn<QString>("registered");
        QTest::addColumn<QString>("setupCompleted");
        QTest::addColumn<bool>("shown");
        QTest::newRow("new installation") << QString() << QString() << true;
        // Only the value "1" counts as registered, so "0" and another word such as "yes" both
        // leave the card in place.
        QTest::newRow("neither flag is 1") << QStringLiteral("0") << QStringLiteral("yes") << true;
        QTest::newRow("registered") << QStringLiteral("1") << QStringLiteral("0") << false;
        QTest::newRow("registered and set up") << QStringLiteral("1") << QStringLiteral("1") << false;
        QTest::newRow("set up through the wizard only") << QStringLiteral("0") << QStringLiteral("1") << true;
    }

    void registrationCardOnlyBeforeTheSchoolIsRegistered() {
        QFETCH(QString, registered);
        QFETCH(QString, setupCompleted);
        QFETCH(bool, shown);
        auto *database = DatabaseManager::instance();
        if (!registered.isNull())
            QVERIFY(database->setSetting(QStringLiteral("school_registered"), registered));
        if (!setupCompleted.isNull())
            QVERIFY(database->setSetting(QStringLiteral("setup_completed"), setupCompleted));
        LoginDialog dialog;
        auto *button = dialog.findChild<QPushButton *>(QStringLiteral("registerSchoolButton"));
        // When the card is not wanted the button does not exist at all. A hidden button would
        // still be found by findChild and fail the check.
        QCOMPARE(button != nullptr, shown);
        if (button) QCOMPARE(button->text(), QStringLiteral("Register School"));
    }

    // The demonstration school with the set-up wizard applied ("Apply & Launch") is still no
    // registered school: its learners are the demonstration's. The card stays offered, and with
    // the demonstration's accounts present it asks a principal's or administrator's sign-in first.
    void registrationCardAfterTheWizardOnTheDemonstration() {
        ScriptedPrompts prompts;
        auto *database = DatabaseManager::instance();
        database->seedDemoData();
        // Seeding must not leave anybody signed in, since the head set below has to be the one who
        // applies the wizard.
        database->setCurrentUser(UserRecord());
        QVERIFY(scalar(m_fixture->db(), QStringLiteral("SELECT COUNT(*) FROM students")).toInt() > 0);
        {
            // The wizard is a head's: the demonstration's principal applies it, then signs out.
            UserRecord head;
            // The id is looked up because the seeding assigned it; name and role are filled in by
            // hand to match that account.
            head.id = scalar(m_fixture->db(), QStringLiteral("SELECT id FROM users WHERE username = 'admin'"))
                          .toInt();
            head.username = QStringLiteral("admin");
            head.role = QStringLiteral("Principal");
            database->setCurrentUser(head);
            InstitutionalSetupWizard wizard;
            // Moves forward to step 3, where the finish button is pressed. The loop ends only
            // because each call advances the step with the wizard's proposed values.
            while (wizard.currentStep() < 3)
                wizard.onNextStep();
            wizard.findChild<QPushButton *>(QStringLiteral("wizardFinish"))->click();
            QCOMPARE(wizard.result(), int(QDialog::Accepted));
            database->setCurrentUser(UserRecord());
        }
        // Confirms that the wizard left its flag. Without it the rest would only repeat the case
        // of a demonstration school never set up.
        QCOMPARE(database->getSetting(QStringLiteral("setup_completed")).value(), QStringLiteral("1"));

        LoginDialog dialog;
        QVERIFY(showAndActivate(dialog));
        auto *button = dialog.findChild<QPushButton *>(QStringLiteral("registerSchoolButton"));
        QVERIFY2(button, "no \"Register School\" after the wizard on the demonstration school");
        QTest::mouseClick(button, Qt::LeftButton);
        // Both fields are empty at this point, so the click has to end in a request for
        // credentials and not in the registration form.
        QVERIFY(!prompts.dialogTitles.contains(QStringLiteral("Register Your School")));
        QVERIFY(partsOf(dialog).error->text().startsWith(
            QStringLiteral("Registering the school replaces its accounts and records.")));
    }

    // With no account at all there is nobody to ask, so the form opens at once.
    void registrationWithoutAccountsOpensDirectly() {
        // No reply is scripted, so the form that opens is recorded by its title and then ends as
        // cancelled.
        ScriptedPrompts prompts;
        LoginDialog dialog;
        QVERIFY(showAndActivate(dialog));
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("registerSchoolButton")),
                          Qt::LeftButton);
        // Comparing the whole list also proves that exactly one dialog opened, with no question
        // before it.
        QCOMPARE(prompts.dialogTitles, QStringList{QStringLiteral("Register Your School")});
        // Cancelled: the sign-in stays as it was.
        QVERIFY(dialog.isVisible());
        QVERIFY(partsOf(dialog).error->isHidden());
        QCOMPARE(partsOf(dialog).school->text(), QStringLiteral("Set Up Your School"));
    }

    // Registering empties every account and record, so once accounts exist it takes a
    // principal's or administrator's credentials, checked without signing them in.
    void registrationWithAccountsNeedsPrincipalOrAdmin_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing typed")
            << QStringLiteral("Principal") << QString() << QString() << false
            << QStringLiteral(
                   "Registering the school replaces its accounts and records. Enter a principal's or "
                   "administrator's username and password above, then press Register School.");
        QTest::newRow("teacher") << QStringLiteral("Teacher") << QStringLiteral("aotieno") << kPassword
                                 << false
                                 << QStringLiteral(
                                        "Only a principal or an administrator can register the school.");
        QTest::newRow("principal, wrong password")
            << QStringLiteral("Principal") << QStringLiteral("aotieno") << QStringLiteral("guess") << false
            << QStringLiteral("Invalid username or password (4 attempt(s) remaining before lockout).");
        QTest::newRow("principal") << QStringLiteral("Principal") << QStringLiteral(" aotieno ") << kPassword
                                   << true << QString();
        QTest::newRow("school administrator")
            << QStringLiteral("School Admin") << QStringLiteral("aotieno") << kPassword << true << QString();
    }

    void registrationWithAccountsNeedsPrincipalOrAdmin() {
        QFETCH(QString, role);
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(bool, opens);
        QFETCH(QString, message);
        const int id = m_fixture->createTeacherLogin();
        QVERIFY(id > 0);
        // One account plays every role. The update needs no WHERE because createTeacherLogin()
        // made the only account in this fresh database.
        QVERIFY(exec(m_fixture->db(), QStringLiteral("UPDATE users SET role = '%1'").arg(role)));
        ScriptedPrompts prompts;
        LoginDialog dialog;
        QVERIFY(showAndActivate(dialog));
        const Parts parts = partsOf(dialog);
        typeCredentials(parts, username, password);

        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("registerSchoolButton")),
                          Qt::LeftButton);

        // Where the form opens it is cancelled again, as no reply is scripted. That is why the
        // sign-in dialog stays visible and unaccepted in the permitted rows too.
        QCOMPARE(prompts.dialogTitles.size(), opens ? 1 : 0);
        QCOMPARE(parts.error->isHidden(), opens);
        if (!opens) QCOMPARE(parts.error->text(), message);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // Nobody is signed in by the check itself.
        QCOMPARE(DatabaseManager::instance()->currentUser().id, 0);
        QCOMPARE(dialog.signedInUser().id, 0);
    }

    // Accounts that cannot be read may be there all the same: registering, which would empty
    // them, is refused rather than run without a sign-in.
    void registrationRefusedWhenAccountsCannotBeRead_data() {
        QTest::addColumn<QString>("damage");
        // With credentials typed the answer must be the same, since there is nothing left to check
        // them against.
        QTest::addColumn<bool>("typed"); // a principal's credentials typed above
        QTest::newRow("table gone") << QStringLiteral("DROP TABLE users") << false;
        QTest::newRow("view of a missing table, credentials typed")
            << QStringLiteral("DROP TABLE users; CREATE VIEW users AS SELECT * FROM missing_table") << true;
        QTest::newRow("view of a missing table")
            << QStringLiteral("DROP TABLE users; CREATE VIEW users AS SELECT * FROM missing_table") << false;
    }

    void registrationRefusedWhenAccountsCannotBeRead() {
        QFETCH(QString, damage);
        QFETCH(bool, typed);
        QVERIFY(m_fixture->createTeacherLogin() > 0);
        QVERIFY(exec(m_fixture->db(), QStringLiteral("UPDATE users SET role = 'Principal'")));
        // The statements run one at a time, so a failure names the one that caused it.
        for (const QString &statement : damage.split(QStringLiteral("; ")))
            QVERIFY2(exec(m_fixture->db(), statement), qPrintable(statement));
        // Makes sure the damage works as intended: the question whether there are users must fail,
        // which differs from answering no. A plain no would open the form at once, as on a new
        // installation.
        QVERIFY(!DatabaseManager::instance()->checkHasUsers().ok());
        ScriptedPrompts prompts;
        // The reply would fill in and submit a complete form. If the dialog wrongly opened one,
        // the registration would go ahead and show up in the checks below.
        prompts.onDialog = submitting(RegistrationForm());
        LoginDialog dialog;
        QVERIFY(showAndActivate(dialog));
        const Parts parts = partsOf(dialog);
        if (typed) typeCredentials(parts, QStringLiteral("aotieno"), kPassword);

        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("registerSchoolButton")),
                          Qt::LeftButton);

        QCOMPARE(prompts.dialogTitles, QStringList());
        QVERIFY(!parts.error->isHidden());
        QCOMPARE(parts.error->text(),
                 QStringLiteral("The user accounts could not be read, so the school cannot be registered "
                                "from here."));
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(DatabaseManager::instance()->currentUser().id, 0);
        // The flag is still "0", so nothing was registered behind the message.
        QCOMPARE(storedSetting(QStringLiteral("school_registered")), QStringLiteral("0"));
    }

    // Registering from the card signs the new administrator in. The demonstration school is
    // made to be replaced: its sign-in window offers the card too, which takes the demonstration
    // administrator's sign-in first and leaves a school of its own, with none of the
    // demonstration's learners, staff, accounts, clubs or assets.
    void registrationFromTheCardSignsTheAdministratorIn_data() {
        QTest::addColumn<bool>("demonstration");
        // The demonstration administrator's consent is no sign-in: only the new administrator's is.
        QTest::addColumn<int>("signIns");
        QTest::newRow("new installation") << false << 1;
        QTest::newRow("demonstration school") << true << 1;
    }

    void registrationFromTheCardSignsTheAdministratorIn() {
        QFETCH(bool, demonstration);
        QFETCH(int, signIns);
        auto *database = DatabaseManager::instance();
        const QSqlDatabase db = m_fixture->db();
        if (demonstration) {
            // Seeds before the dialog is built, so that the demonstration's accounts are there
            // when the card asks for a sign-in.
            QVERIFY(database->seedDemoSchool());
            database->setCurrentUser(UserRecord()); // as at the next start: nobody signed in yet
            QVERIFY(scalar(db, QStringLiteral("SELECT COUNT(*) FROM students")).toInt() > 0);
        }
        ScriptedPrompts prompts;
        RegistrationForm form;
        // A name the demonstration does not use. With "admin" the checks below could not tell the
        // new administrator from the old one.
        form.username = QStringLiteral("head");
        // Has to be in place before the click, because the registration runs to its end inside it.
        prompts.onDialog = submitting(form);
        LoginDialog dialog;
        QVERIFY(showAndActivate(dialog));
        auto *registerButton = dialog.findChild<QPushButton *>(QStringLiteral("registerSchoolButton"));
        QVERIFY(registerButton);
        QVERIFY(registerButton->isVisible());
        // The demonstration's administrator gives consent here. On a new installation the fields
        // stay empty, as there is no account to ask.
        if (demonstration)
            typeCredentials(partsOf(dialog), QStringLiteral("admin"), QStringLiteral("admin123"));

        QTest::mouseClick(registerButton, Qt::LeftButton);

        QCOMPARE(prompts.dialogTitles, QStringList{QStringLiteral("Register Your School")});
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The school line changes in the open dialog, without building a new one.
        QCOMPARE(partsOf(dialog).school->text(), QStringLiteral("Mwangaza Academy"));
        QCOMPARE(dialog.signedInUser().username, QStringLiteral("head"));
        QCOMPARE(dialog.signedInUser().role, QStringLiteral("Principal"));
        QCOMPARE(database->currentUser().username, QStringLiteral("head"));
        QCOMPARE(database->currentUser().role, QStringLiteral("Principal"));
        QCOMPARE(rememberedDeskUsername(), QStringLiteral("head"));
        QCOMPARE(database->getSetting(QStringLiteral("school_name")).value(),
                 QStringLiteral("Mwangaza Academy"));
        QCOMPARE(auditCount(db, QStringLiteral("SCHOOL_REGISTERED")), 1);
        // One login in both rows: in the demonstration row a second would mean that the consent
        // had been recorded as a sign-in.
        QCOMPARE(auditCount(db, QStringLiteral("USER_LOGIN")), signIns);
        // All usernames joined into one text, so equality with "head" proves that it is the only
        // account. A surviving "admin" would appear in the list as well.
        QCOMPARE(scalar(db, QStringLiteral("SELECT group_concat(username) FROM users")).toString(),
                 QStringLiteral("head"));
        // In the demonstration row these tables have to be emptied by the registration; the
        // student count above made sure there was something to remove.
        for (const QString &table : {QStringLiteral("students"), QStringLiteral("staff"),
                                     QStringLiteral("cocurricular_clubs"), QStringLiteral("school_assets")})
            QVERIFY2(scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt() == 0,
                     qPrintable(table));
        // The card stays for the life of the dialog.
        QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("registerSchoolButton")));
    }

    void refusedSignInAfterRegistrationKeepsTheCredentials() {
        ScriptedPrompts prompts;
        // Accepted without an account behind it, as when the sign-in after a registration is refused.
        prompts.onDialog = [](QDialog *registration) {
            // Fills the form but never presses its submit button, so no account is created
            // although the dialog reports success.
            fillRegistrationForm(*registration, RegistrationForm());
            return int(QDialog::Accepted);
        };
        LoginDialog dialog;
        QVERIFY(showAndActivate(dialog));
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("registerSchoolButton")),
                          Qt::LeftButton);

        const Parts parts = partsOf(dialog);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // The school line and both fields are taken from the form, so the person can try again
        // without typing the new credentials a second time.
        QCOMPARE(parts.school->text(), QStringLiteral("Mwangaza Academy"));
        QCOMPARE(parts.username->text(), QStringLiteral("admin"));
        QCOMPARE(parts.password->text(), RegistrationForm().password);
        QVERIFY(!parts.error->isHidden());
        // The message carries no number of attempts, the same as for any unknown user, because the
        // account does not exist.
        QCOMPARE(parts.error->text(), QStringLiteral("Invalid username or password."));
    }

    void escapeRejects() {
        LoginDialog dialog;
        QVERIFY(showAndActivate(dialog));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        // Rejected is the starting value as well, so it is the visibility check after it that
        // proves Escape closed the dialog.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
    }

    // Renders the dialog in both themes; with QUELLORA_SCREENSHOT_DIR set the pictures are kept there.
    void rendersInBothThemes_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void rendersInBothThemes() {
        QFETCH(bool, dark);
        dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
        QVERIFY(DatabaseManager::instance()->setSetting(QStringLiteral("school_name"),
                                                        QStringLiteral("Mwangaza Academy")));
        QVERIFY(rememberDeskUsername(QStringLiteral("aotieno")));
        LoginDialog dialog;
        // A fixed size makes the layout checks and the pictures comparable between the two themes.
        dialog.resize(780, 520);
        const Parts parts = partsOf(dialog);
        QVERIFY(showAndActivate(dialog));
        // The error line is filled and shown by hand so that the layout is measured with it taking
        // up room, without a failed sign-in to produce it.
        parts.error->setText(
            QStringLiteral("Invalid username or password (4 attempt(s) remaining before lockout)."));
        parts.error->show();
        // Lets the layout settle after the label appears; positions read before that could be the
        // old ones.
        QApplication::processEvents();

        // Every control of the form lies inside the visible part of the dialog.
        auto *scroll = dialog.findChild<QScrollArea *>();
        QVERIFY(scroll);
        // The viewport and the controls have different parents, so both are mapped to the dialog's
        // coordinates before they are compared.
        const QRect viewport(scroll->viewport()->mapTo(&dialog, QPoint(0, 0)), scroll->viewport()->size());
        for (QWidget *control :
             {static_cast<QWidget *>(parts.username), static_cast<QWidget *>(parts.password),
              static_cast<QWidget *>(parts.error), static_cast<QWidget *>(parts.signIn)}) {
            const QRect area(control->mapTo(&dialog, QPoint(0, 0)), control->size());
            QVERIFY2(viewport.contains(area), qPrintable(control->objectName()));
        }
        // The form is white in both themes: its captions must stay dark to be read.
        auto *caption = qobject_cast<QLabel *>(
            parts.username->parentWidget()->findChild<QFormLayout *>()->labelForField(parts.username));
        QVERIFY(caption);
        QCOMPARE(caption->palette().color(caption->foregroundRole()), QColor(QStringLiteral("#0f172a")));
        // The logo is recognised as the brand panel's label that holds a picture, since the other
        // labels there carry none.
        const QLabel *logo = nullptr;
        for (const QLabel *label : parts.brand->findChildren<QLabel *>())
            if (!label->pixmap().isNull()) logo = label;
        QVERIFY(logo);
        QCOMPARE(logo->pixmap().size(), QSize(80, 80));

        const QImage image = dialog.grab().toImage();
        // The picture is in device pixels: at a ratio of 2 a dialog of 780 by 520 gives an image
        // of 1560 by 1040.
        QCOMPARE(image.size(), dialog.size() * dialog.devicePixelRatio());
        // So are its fields: the empty right end of each keeps the form's white.
        for (QLineEdit *field : {parts.username, parts.password}) {
            // Samples a point 12 pixels in from the right edge at half height, clear of border and
            // text. For a field 300 wide and 40 high that is (288, 20), mapped to the dialog and
            // then multiplied by the pixel ratio to match the image.
            const QPoint inside = field->mapTo(&dialog, QPoint(field->width() - 12, field->height() / 2)) *
                                  dialog.devicePixelRatio();
            // Lightness runs from 0 to 255, so the limit of 200 accepts white and near-white but
            // not a dark theme's field.
            QVERIFY2(image.pixelColor(inside).lightness() > 200, qPrintable(field->objectName()));
        }
        const QString folder = qEnvironmentVariable("QUELLORA_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            // mkpath also succeeds when the folder already exists, so the light and dark rows can
            // share it.
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(image.save(
                folder + (dark ? QStringLiteral("/login-dark.png") : QStringLiteral("/login-light.png"))));
        }
        applyLightTheme(qApp);
    }

private:
    // Owned for the length of one case: built in init() and released in cleanup().
    std::unique_ptr<SignInFixture> m_fixture;
};

// Supplies main() with the QApplication that widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(LoginDialogTest)
#include "tst_logindialog.moc"
