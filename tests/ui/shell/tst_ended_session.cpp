// Two desks on one school file: what a desk's session opened (a form, a question, a file
// chooser) closes, unsaved, when another desk changes its account and the desk is signed out;
// the sign-in window opens only after, says what was lost, and whoever signs in next finds
// nothing of it open and nothing of it stored. One window serves every case.

#include "MainWindowFixture.h"
#include "core/accounts/ActingUser.h"
#include "core/database/DatabaseManager.h"
#include "core/util/Clock.h"
#include "core/finance/FeeBillingStore.h"
#include "support/DialogScript.h"
#include "support/LearnerTyping.h"
#include "support/LoopbackGateway.h"
#include "support/OtherConnection.h"
#include "ui/pages/Page.h"
#include "ui/pages/PageIndex.h"
#include "ui/pages/assessments/BroadsheetDialog.h"
#include "ui/pages/assessments/ResultSlipsDialog.h"
#include "ui/shell/LoginDialog.h"
#include "ui/shell/MainWindow.h"
#include "ui/widgets/UnreadRecords.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

struct Account {
    QString username;
    QString password;
    QString role;
};
const Account kHead{QStringLiteral("admin"), QStringLiteral("admin123"), QStringLiteral("Principal")};
const Account kBursar{QStringLiteral("bursar"), QStringLiteral("bursar123"), QStringLiteral("Bursar")};
const Account kTeacher{QStringLiteral("teacher"), QStringLiteral("teacher123"), QStringLiteral("Teacher")};

const QString kNotSaved = QStringLiteral("What was typed in the open form was not saved.");

void signInAs(QDialog *dialog, const Account &account) {
    dialog->findChild<QLineEdit *>(QStringLiteral("usernameEdit"))->setText(account.username);
    dialog->findChild<QLineEdit *>(QStringLiteral("passwordEdit"))->setText(account.password);
    dialog->findChild<QPushButton *>(QStringLiteral("signInButton"))->click();
}

QAbstractButton *buttonNamed(const QWidget *parent, const QString &text) {
    for (QAbstractButton *button : parent->findChildren<QAbstractButton *>())
        if (button->text() == text) return button;
    return nullptr;
}

// The windows of the program on screen besides the main window and the one given.
QStringList windowsShownBesides(const QWidget *main, const QWidget *also) {
    QStringList shown;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window != main && window != also && window->isVisible())
            shown << (window->windowTitle().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                                      : window->windowTitle());
    return shown;
}

} // namespace

class TestEndedSession : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> m_fixture;
    std::unique_ptr<MainWindow> m_window;

    // What the other desk sees of the school's stored work.
    QString storedWork() {
        OtherConnection otherDesk(m_fixture->folder() + QStringLiteral("/school.sqlite3"));
        QStringList counts;
        // Sign-ins are the only entries the case writes.
        for (const char *count : {"SELECT COUNT(*) FROM fee_transactions", "SELECT COUNT(*) FROM assessments",
                                  "SELECT COUNT(*) FROM audit_logs WHERE action <> 'USER_LOGIN'"}) {
            QSqlQuery query(otherDesk.db());
            if (!query.exec(QLatin1String(count)) || !query.next()) return QStringLiteral("<unread>");
            counts << query.value(0).toString();
        }
        return counts.join(u' ');
    }

    // The audit entries written since the entry of that id, other than sign-ins, as "actor|action".
    QStringList auditAfter(qint64 lastId) {
        OtherConnection otherDesk(m_fixture->folder() + QStringLiteral("/school.sqlite3"));
        QSqlQuery query(otherDesk.db());
        QStringList entries;
        if (!query.exec(QStringLiteral("SELECT actor, action FROM audit_logs WHERE id > %1 AND action <> "
                                       "'USER_LOGIN' ORDER BY id")
                            .arg(lastId)))
            return {QStringLiteral("<unread>")};
        while (query.next())
            entries << query.value(0).toString() + u'|' + query.value(1).toString();
        return entries;
    }
    qint64 lastAuditId() {
        OtherConnection otherDesk(m_fixture->folder() + QStringLiteral("/school.sqlite3"));
        QSqlQuery query(otherDesk.db());
        return query.exec(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM audit_logs")) && query.next()
                   ? query.value(0).toLongLong()
                   : -1;
    }

    // The other desk changes the account's role and back; this desk's idle check finds it.
    void changeRoleAndBackAtTheOtherDesk(const Account &account) {
        {
            OtherConnection otherDesk(m_fixture->folder() + QStringLiteral("/school.sqlite3"));
            QVERIFY(otherDesk.ok());
            QVERIFY(otherDesk.exec(QStringLiteral("UPDATE users SET role = 'Secretary' WHERE username = '%1'")
                                       .arg(account.username)));
            QVERIFY(otherDesk.exec(QStringLiteral("UPDATE users SET role = '%1' WHERE username = '%2'")
                                       .arg(account.role, account.username)));
        }
        auto *timer = m_window->findChild<QTimer *>(QStringLiteral("deskSessionTimer"));
        QVERIFY(timer);
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
    }

    void switchTo(const Account &account) {
        m_fixture->prompts.onDialog = [&account](QDialog *dialog) {
            signInAs(dialog, account);
            return dialog->result();
        };
        m_window->findChild<QPushButton *>(QStringLiteral("switchUserButton"))->click();
        m_fixture->prompts.onDialog = nullptr;
        QCOMPARE(DatabaseManager::instance()->currentUser().username, account.username);
    }

private slots:
    void initTestCase() {
        MainWindowFixture::prepareProgram();
        m_fixture = std::make_unique<MainWindowFixture>();
        QVERIFY(m_fixture->ok());
        DatabaseManager::instance()->seedDemoData();
        DatabaseManager::instance()->setCurrentUser(UserRecord());
        m_window = std::make_unique<MainWindow>();
        m_window->resize(1366, 768);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanupTestCase() {
        m_window.reset();
        m_fixture.reset();
    }

    // A payment form, a credit note and a mark form, typed into, and an export's file chooser,
    // open when the account's role is changed and back at the other desk.
    void everyWindowOfTheEndedSessionCloses_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("typedInto");
        QTest::addColumn<bool>("headAtTheDesk");
        QTest::newRow("payment form")
            << QStringLiteral("form") << int(FinancePageIndex) << QStringLiteral("+ Record Payment")
            << QStringLiteral("amountSpin") << false;
        QTest::newRow("credit note") << QStringLiteral("form") << int(FinancePageIndex)
                                     << QStringLiteral("Credit Note / Waiver") << QStringLiteral("amountSpin")
                                     << false;
        // Marks are not a bursar's page: the head's open mark form.
        QTest::newRow("mark form") << QStringLiteral("form") << int(AssessmentsPageIndex)
                                   << QStringLiteral("+ Record Assessment") << QStringLiteral("scoreBox")
                                   << true;
        QTest::newRow("export file chooser") << QStringLiteral("chooser") << int(StudentsPageIndex)
                                             << QStringLiteral("Export Student CSV") << QString() << false;
    }
    void everyWindowOfTheEndedSessionCloses() {
        QFETCH(QString, what);
        QFETCH(int, page);
        QFETCH(QString, button);
        QFETCH(QString, typedInto);
        QFETCH(bool, headAtTheDesk);
        const Account &atTheDesk = headAtTheDesk ? kHead : kBursar;
        switchTo(atTheDesk);
        QVERIFY(m_window->switchToPage(page));
        QAbstractButton *opens = buttonNamed(m_window->pageAt(page), button);
        QVERIFY2(opens, qPrintable(button));
        const QString before = storedWork();
        const QString exported = m_fixture->folder() + QStringLiteral("/learners.csv");

        QPointer<QDialog> form;
        QString signInSaid = QStringLiteral("<no sign-in window>");
        QStringList openAtSignIn;
        bool formOutlivedTheSession = false;
        ScriptedPrompts &prompts = m_fixture->prompts;
        prompts.onDialog = [&](QDialog *dialog) -> int {
            if (qobject_cast<LoginDialog *>(dialog)) {
                signInSaid = dialog->findChild<QLabel *>(QStringLiteral("errorLabel"))->text();
                openAtSignIn = windowsShownBesides(m_window.get(), dialog);
                if (form && form->isVisible()) {
                    // Left open under the next user: closed once the sign-in returns, so the run
                    // goes on to fail rather than wait.
                    formOutlivedTheSession = true;
                    QTimer::singleShot(0, form, [form] { form->QDialog::done(QDialog::Rejected); });
                }
                signInAs(dialog, kTeacher);
                return dialog->result();
            }
            form = dialog;
            dialog->show();
            if (!QTest::qWaitForWindowExposed(dialog)) return int(QDialog::Rejected);
            auto *box = dialog->findChild<QAbstractSpinBox *>(typedInto);
            if (!box) return int(QDialog::Rejected);
            typeIntoBox(box, QStringLiteral("2500"));
            changeRoleAndBackAtTheOtherDesk(atTheDesk);
            return dialog->exec();
        };
        if (what == QLatin1String("chooser")) {
            prompts.fileNames.enqueue(exported);
            prompts.whileChoosing = [&] {
                changeRoleAndBackAtTheOtherDesk(atTheDesk);
                // The desk learns it while the chooser is open.
                QApplication::processEvents();
            };
        }
        opens->click();
        QTRY_VERIFY2(DatabaseManager::instance()->currentUser().username == kTeacher.username,
                     qPrintable(signInSaid));
        prompts.onDialog = nullptr;
        prompts.whileChoosing = nullptr;
        prompts.fileNames.clear();

        QVERIFY2(!formOutlivedTheSession, "the form of the ended session was still open to the next user");
        QVERIFY2(openAtSignIn.isEmpty(), qPrintable(openAtSignIn.join(QStringLiteral(", "))));
        QVERIFY2(signInSaid.startsWith(QStringLiteral("Your ")), qPrintable(signInSaid));
        QCOMPARE(signInSaid.contains(kNotSaved), what == QLatin1String("form"));
        QApplication::processEvents();
        QCOMPARE(windowsShownBesides(m_window.get(), nullptr), QStringList());
        QVERIFY(!QFile::exists(exported));
        // Nothing under anyone: not the bursar's, not the next user's, not even an audit entry.
        QCOMPARE(storedWork(), before);
    }

    // Batch Invoice's second question ("bill those already invoiced too?") open when the bursar's
    // account is changed and back at the other desk: closed, it answers No, which for that
    // question still bills the others. No invoice is written, by anyone.
    void batchInvoiceQuestionClosedBillsNobody() {
        DatabaseManager *dbm = DatabaseManager::instance();
        const QString term = dbm->getSetting(QStringLiteral("current_term")).value();
        const QString year = dbm->readAcademicYearSetting().value();
        // A class of the demonstration school whose batch asks the question, and a learner
        // enrolled in it who is billed with the others.
        std::optional<ClassStreamRecord> asking;
        for (const ClassStreamRecord &each : dbm->fetchClassStreams(QString(), QString()).value()) {
            const Fetched<BatchInvoicePlan> plan = dbm->planBatchInvoice(each.grade_level, term, year);
            if (plan.ok() && plan.value().billableToo > 0 && plan.value().amountEach.isPositive()) {
                asking = each;
                break;
            }
        }
        QVERIFY2(asking, "no grade of the school asks about learners invoiced another way");
        const QString grade = asking->grade_level;
        switchTo(kHead);
        StudentRecord learner;
        learner.admission_no = QStringLiteral("ADM-2026-9001");
        learner.full_name = QStringLiteral("Achieng Otieno");
        learner.gender = QStringLiteral("Female");
        learner.grade_level = grade;
        learner.stream = asking->stream_name;
        learner.status = QStringLiteral("Active");
        learner.guardian_name = QStringLiteral("Mary Otieno");
        learner.guardian_phone = QStringLiteral("+254712000001");
        learner.curriculum_id = asking->curriculum_id;
        QVERIFY(dbm->saveStudent(learner));
        QVERIFY(dbm->planBatchInvoice(grade, term, year).value().learners > 0);
        switchTo(kBursar);
        QVERIFY(m_window->switchToPage(FinancePageIndex));
        QAbstractButton *batch =
            buttonNamed(m_window->pageAt(FinancePageIndex), QStringLiteral("Batch Invoice"));
        QVERIFY(batch);
        const QString before = storedWork();

        ScriptedPrompts &prompts = m_fixture->prompts;
        prompts.onDialog = [&](QDialog *dialog) -> int {
            if (qobject_cast<LoginDialog *>(dialog)) {
                signInAs(dialog, kTeacher);
                return dialog->result();
            }
            dialogField<QComboBox>(dialog, "gradeBox")->setCurrentText(grade);
            return pressSave(dialog);
        };
        prompts.answers.enqueue(true);
        bool askedTheSecond = false;
        prompts.whileAsking = [&](const QString &text) {
            if (!text.contains(QStringLiteral("Yes bills them too"))) return;
            askedTheSecond = true;
            changeRoleAndBackAtTheOtherDesk(kBursar);
            // The desk learns it while the question is open.
            QApplication::processEvents();
        };
        batch->click();
        QTRY_COMPARE(DatabaseManager::instance()->currentUser().username, kTeacher.username);
        prompts.onDialog = nullptr;
        prompts.whileAsking = nullptr;
        prompts.answers.clear();
        QVERIFY(askedTheSecond);
        QCOMPARE(storedWork(), before);
    }

    // A text still waiting on the gateway when the account at the desk is changed and back at the
    // other desk, the reply coming once a teacher has signed in: nothing of the work opens for the
    // teacher (a payment's receipt preview, a gate pass's question whether to print its slip, the
    // result slips' summary), and nothing of it is recorded under the teacher (a sickbay visit's
    // guardian marked told, a slip logged); the work's own entries name who did it.
    void alertAnsweredAfterTheSessionEnded_data() {
        QTest::addColumn<QString>("work");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("headAtTheDesk");
        QTest::newRow("payment") << QStringLiteral("payment") << int(FinancePageIndex)
                                 << QStringLiteral("+ Record Payment") << false;
        QTest::newRow("gate pass") << QStringLiteral("gate pass") << int(AttendancePageIndex)
                                   << QStringLiteral("+ Issue Gate Pass / Exeat") << true;
        QTest::newRow("sickbay text") << QStringLiteral("sickbay") << int(WelfarePageIndex)
                                      << QStringLiteral("+ Log Sickbay Clinic Visit") << true;
        QTest::newRow("result slips") << QStringLiteral("result slips") << int(AssessmentsPageIndex)
                                      << QStringLiteral("SMS Result Slips") << true;
    }
    void alertAnsweredAfterTheSessionEnded() {
        QFETCH(QString, work);
        QFETCH(int, page);
        QFETCH(QString, button);
        QFETCH(bool, headAtTheDesk);
        const Account &atTheDesk = headAtTheDesk ? kHead : kBursar;
        switchTo(atTheDesk);
        DatabaseManager *dbm = DatabaseManager::instance();
        // Settings are a head's to write, whoever sits at the desk in this case.
        const auto headSetting = [dbm](const QString &key, const QString &value) {
            UserRecord head;
            head.username = kHead.username;
            head.role = kHead.role;
            const ActingUserScope asHead(head);
            return dbm->setSetting(key, value);
        };
        QVERIFY(headSetting(QStringLiteral("admin_notification_phone"), QStringLiteral("0712345678")));
        LoopbackGateway gateway;
        QVERIFY(gateway.start());
        {
            UserRecord head;
            head.username = kHead.username;
            head.role = kHead.role;
            const ActingUserScope asHead(head);
            QVERIFY(useKeyedMspaceGateways());
        }
        gateway.peer().holdAnswers();
        LoopbackHttpPeer::Reply sent;
        sent.body = R"({"status":"success"})";
        const QString admission =
            dbm->fetchStudents(QString(), QString(), QString()).value().first().admission_no;
        QVERIFY(m_window->switchToPage(page));
        QAbstractButton *starts = buttonNamed(m_window->pageAt(page), button);
        QVERIFY2(starts, qPrintable(button));
        const qint64 lastEntry = lastAuditId();
        QVERIFY(lastEntry >= 0);

        ScriptedPrompts &prompts = m_fixture->prompts;
        QStringList opened;
        qsizetype shownAtSignIn = -1;
        prompts.onDialog = [&](QDialog *dialog) -> int {
            if (qobject_cast<LoginDialog *>(dialog)) {
                signInAs(dialog, kTeacher);
                shownAtSignIn = prompts.messages.size();
                // The provider answers once the teacher is at the desk.
                QTimer::singleShot(0, this, [&gateway, sent] { gateway.peer().answerHeld(sent); });
                return dialog->result();
            }
            if (shownAtSignIn >= 0) {
                opened << dbm->currentUser().username + QStringLiteral(": ") + dialog->windowTitle();
                return int(QDialog::Rejected);
            }
            if (work == QLatin1String("payment")) {
                chooseLearnerOf(dialog, admission);
                typeIntoBox(dialogField<QAbstractSpinBox>(dialog, "amountSpin"), QStringLiteral("5000"));
            } else if (auto *slips = qobject_cast<ResultSlipsDialog *>(dialog)) {
                // The first grade with a slip to send.
                auto *grades = dialogField<QComboBox>(dialog, "gradeBox");
                for (int at = 0; at < grades->count() && slips->tickedSlips().isEmpty(); ++at)
                    grades->setCurrentIndex(at);
                return int(slips->tickedSlips().isEmpty() ? QDialog::Rejected : QDialog::Accepted);
            } else if (work == QLatin1String("sickbay")) {
                chooseLearnerOf(dialog, admission);
                dialogField<QLineEdit>(dialog, "symptomsEdit")->setText(QStringLiteral("Fever 38.4C"));
                dialogField<QCheckBox>(dialog, "smsBox")->setCheckState(Qt::Checked);
            } else {
                dialogField<QComboBox>(dialog, "learnerBox")->setCurrentIndex(0);
                dialogField<QComboBox>(dialog, "passTypeBox")->setCurrentIndex(0);
                dialogField<QLineEdit>(dialog, "reasonEdit")->setText(QStringLiteral("Dental appointment"));
                auto *back = dialogField<QDateTimeEdit>(dialog, "expectedReturnEdit");
                typeIntoBox(back, Clock::currentDateTime().addSecs(3600).toString(back->displayFormat()));
                dialogField<QCheckBox>(dialog, "smsBox")->setCheckState(Qt::Checked);
            }
            return pressSave(dialog);
        };
        // The other desk acts once the alert is waiting on the provider.
        QTimer waiting;
        waiting.setInterval(5);
        connect(&waiting, &QTimer::timeout, this, [&] {
            if (gateway.peer().requests().isEmpty()) return;
            waiting.stop();
            changeRoleAndBackAtTheOtherDesk(atTheDesk);
        });
        waiting.start();
        starts->click();
        QTRY_COMPARE(DatabaseManager::instance()->currentUser().username, kTeacher.username);
        waiting.stop();
        prompts.onDialog = nullptr;
        QVERIFY(headSetting(QStringLiteral("admin_notification_phone"), QStringLiteral("")));

        for (qsizetype at = qMax<qsizetype>(shownAtSignIn, 0); at < prompts.messages.size(); ++at)
            opened << kTeacher.username + QStringLiteral(": ") + prompts.messages.at(at).title;
        QCOMPARE(opened, QStringList());
        const QStringList entries = auditAfter(lastEntry);
        // The slips write nothing before they are sent.
        QVERIFY2(!entries.isEmpty() || work == QLatin1String("result slips"), "the work wrote no entry");
        for (const QString &entry : entries)
            QVERIFY2(entry.startsWith(atTheDesk.username + u'|'), qPrintable(entries.join(u", ")));
    }

    // The Staff Access Code is read for the account as the file holds it each time the portal
    // window shows it: a desk that remembers a head's role the file no longer gives sees why,
    // never the code.
    void portalWindowShowsTheCodeToAHeadOnly_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<bool>("shown");
        QTest::newRow("the head") << kHead.username << kHead.role << true;
        QTest::newRow("a teacher the desk remembers as principal")
            << kTeacher.username << kHead.role << false;
    }
    void portalWindowShowsTheCodeToAHeadOnly() {
        QFETCH(QString, username);
        QFETCH(QString, remembered);
        QFETCH(bool, shown);
        // An id the file does not hold under the name: the desk's watch follows no session, so
        // only the read itself can tell.
        UserRecord desk;
        desk.id = 90210;
        desk.username = username;
        desk.role = remembered;
        DatabaseManager::instance()->setCurrentUser(desk);
        QString details = QStringLiteral("<no portal window>");
        m_fixture->prompts.onDialog = [&details](QDialog *dialog) {
            if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("portalDetailsLabel")))
                details = label->text();
            return int(QDialog::Accepted);
        };
        m_window->findChild<QPushButton *>(QStringLiteral("qrPortalButton"))->click();
        m_fixture->prompts.onDialog = nullptr;
        QCOMPARE(details.contains(QStringLiteral("Staff Access Code:")), shown);
        QCOMPARE(details.contains(QStringLiteral("shown only to a signed-in principal or administrator")),
                 !shown);
        DatabaseManager::instance()->setCurrentUser(UserRecord());
    }

    // The broadsheet's Print asks the desk's account as every print does: a desk whose account
    // was changed at the other desk opens no preview and is told why.
    void broadsheetPrintAsksTheAccount() {
        switchTo(kHead);
        BroadsheetDialog broadsheet(m_window.get());
        {
            OtherConnection otherDesk(m_fixture->folder() + QStringLiteral("/school.sqlite3"));
            QVERIFY(otherDesk.ok());
            QVERIFY(
                otherDesk.exec(QStringLiteral("UPDATE users SET role = 'Teacher' WHERE username = 'admin'")));
            QVERIFY(otherDesk.exec(
                QStringLiteral("UPDATE users SET role = 'Principal' WHERE username = 'admin'")));
        }
        ScriptedPrompts &prompts = m_fixture->prompts;
        QStringList previews;
        prompts.onDialog = [&previews](QDialog *dialog) -> int {
            if (qobject_cast<LoginDialog *>(dialog)) {
                signInAs(dialog, kTeacher);
                return dialog->result();
            }
            previews << dialog->windowTitle();
            return int(QDialog::Rejected);
        };
        const qsizetype before = prompts.messages.size();
        broadsheet.findChild<QPushButton *>(QStringLiteral("printButton"))->click();
        QCOMPARE(previews, QStringList());
        QCOMPARE(prompts.messages.size(), before + 1);
        QVERIFY2(prompts.messages.last().text.startsWith(QStringLiteral("Your role was changed")),
                 qPrintable(prompts.messages.last().text));
        QTRY_COMPARE(DatabaseManager::instance()->currentUser().username, kTeacher.username);
        prompts.onDialog = nullptr;
    }

    // A register refused because the desk was signed out says so, not that it could not be read.
    void registerRefusedAtSignOutSaysSo() {
        const QString why =
            QStringLiteral("Your user account was disabled at another desk, so nothing more is "
                           "saved under it: you have been signed out.");
        QCOMPARE(
            unreadRecordsText(QStringLiteral("learner register"), Failure{why, EngineTrouble::SignedOut}),
            why);
        QVERIFY(unreadRecordsText(QStringLiteral("learner register"), Failure{why, EngineTrouble::Busy})
                    .startsWith(QStringLiteral("The learner register could not be read")));
    }

    // The desk's own boxes and choosers, shown by Qt, close unanswered when the session ends
    // under them: a question answers No, a choice its last answer, a chooser nothing, and a
    // dialog Rejected though OK was pressed as the session ended. Nothing opens until the next
    // session begins.
    void desktopPromptsCloseWithTheSession_data() {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"question", "choice", "save-file chooser", "folder chooser", "dialog"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void desktopPromptsCloseWithTheSession() {
        QFETCH(QString, kind);
        DesktopPrompts desk;
        QWidget parent;
        QDialog dialog(&parent);
        QString shown = QStringLiteral("<nothing shown>");
        // Runs in the box's own loop, once it is on screen.
        QTimer::singleShot(0, &parent, [&] {
            QWidget *open = QApplication::activeModalWidget();
            shown = open ? QString::fromLatin1(open->metaObject()->className()) : QStringLiteral("<none>");
            Prompts::endSession();
            dialog.accept();
        });
        QString answer;
        if (kind == QLatin1String("question"))
            answer = desk.question(&parent, u"Delete"_s, u"Delete it?"_s) ? u"yes"_s : u"no"_s;
        else if (kind == QLatin1String("choice"))
            answer = QString::number(desk.choose(&parent, u"Mark"_s, u"Which?"_s, {u"Edit"_s, u"Cancel"_s}));
        else if (kind == QLatin1String("save-file chooser"))
            answer = desk.saveFileName(&parent, u"Export"_s, m_fixture->folder() + u"/out.csv"_s,
                                       u"CSV (*.csv)"_s);
        else if (kind == QLatin1String("folder chooser"))
            answer = desk.existingFolder(&parent, u"Folder"_s, m_fixture->folder());
        else
            answer = desk.exec(&dialog) == QDialog::Accepted ? u"accepted"_s : u"rejected"_s;
        const QString expected = kind == QLatin1String("question") ? u"no"_s
                                 : kind == QLatin1String("choice") ? u"1"_s
                                 : kind == QLatin1String("dialog") ? u"rejected"_s
                                                                   : QString();
        const bool endedMeanwhile = Prompts::sessionEnded();
        // Nothing opens for the ended session: answered at once, shown to nobody.
        const bool refusedWhileEnded = !desk.question(&parent, u"Again"_s, u"Again?"_s);
        Prompts::beginSession();
        QVERIFY2(shown != QLatin1String("<none>"), "nothing was on screen");
        QCOMPARE(answer, expected);
        QVERIFY(endedMeanwhile);
        QVERIFY(refusedWhileEnded);
        QCOMPARE(windowsShownBesides(m_window.get(), nullptr), QStringList());
    }
};

QUELLORA_MAINWINDOW_TEST_MAIN(TestEndedSession)
#include "tst_ended_session.moc"
