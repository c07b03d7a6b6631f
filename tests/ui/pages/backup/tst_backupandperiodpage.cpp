// The backup and period page offscreen: what it shows and proposes, the names it suggests, what
// an inspection says of a file, and each action's messages, refusals, silent cancellations and
// signal against the real backup, sandbox and closing operations.

#include "core/academics/AcademicRecords.h"
#include "core/backup/BackupSteps.h"
#include "core/database/DatabaseManager.h"
#include "core/finance/FinanceRecords.h"
#include "core/learners/LearnerRecords.h"
#include "core/security/Vault.h"
#include "core/staff/StaffRecords.h"
#include "core/util/Clock.h"
#include "support/HeldWork.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"
#include "support/VaultTexts.h"
#include "ui/pages/PageTest.h"
#include "ui/pages/ThemedLook.h"
#include "ui/pages/backup/BackupAndPeriodPage.h"
#include "ui/pages/backup/SchoolBackupRestore.h"
#include "ui/widgets/ReadOffTheWindow.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QThread>
#include <QtEndian>

#include <atomic>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Calls the slots of BackupAndPeriodPage directly on a scratch school and compares labels,
// messages, files and stored settings with exact texts. BackupPageFixture supplies the folder,
// session and pinned clock, and PageParts finds the widgets by object name. What a slot would ask
// a person comes from queues in the fixture's ScriptedPrompts, so names and answers are queued
// before the call; an empty queue counts as a cancelled chooser or a No. The tests share one
// DatabaseManager, which the fixture's destructor brings back out of a sandbox. Record counts
// arrive from another thread, so countsShown is awaited before figures are compared.
DatabaseManager *dbm() {
    return DatabaseManager::instance();
}

// Expected texts are built on this date and the 09:30 the fixture adds to it: 2026_05_14 in
// suggested backup names, 20260514_093000 in the name of a restore's safety backup. Changing it
// means changing those texts too.
const QDate kToday(2026, 5, 14);

// Starts each school at Term 1 of 2026 with the clock standing still. Tests that need another
// session write the two settings themselves, before building the page or before a refresh.
class BackupPageFixture : public PageFixture {
public:
    // The steps are joined with &&, so after a scratch database that failed to open no setting is
    // written and m_ok stays false.
    BackupPageFixture() {
        // Deriving a vault key costs time in proportion to its iteration count, and the tests here
        // seal and open vaults over and over; a low count keeps each of those short.
        setVaultKeyIterations(1000);
        // File names with a date or a time in them can be compared letter for letter only while
        // the clock is pinned.
        Clock::pin(QDateTime(kToday, QTime(9, 30)));
        m_ok = m_scratch.ok() && dbm()->setSetting(u"academic_year"_s, u"2026"_s) &&
               dbm()->setSetting(u"current_term"_s, u"Term 1"_s);
    }
    // Several tests end with the sandbox still open. The body of this destructor runs before the
    // base class's members are destroyed, so the school is reopened while the scratch folder still
    // exists.
    ~BackupPageFixture() {
        if (dbm()->isSandboxOpen()) dbm()->reopenDatabase();
        // The sandbox's state is cleared even when no sandbox is open, so nothing of it is carried
        // into the next test through the shared DatabaseManager.
        dbm()->setSandboxState(QString(), QString());
        Clock::unpin();
    }

    // Only joins the path and creates nothing. Tests use that to provoke failures: a name such as
    // "gone/safety.qlabackup" points into a folder that does not exist, so writing there fails.
    QString file(const QString &name) const { return folder() + u'/' + name; }

    // A learner written straight in, with the columns the register insists on.
    bool addLearner(const QString &admission, const QString &status = u"Active"_s,
                    const QString &grade = u"Grade 7"_s) const {
        // The three values are filled in by one arg() call, and %1 is used twice: ADM-1 gives the
        // admission number ADM-1 and the name "Learner ADM-1". They become part of the SQL text as
        // they stand, so a value with an apostrophe would break the statement. The stream is East
        // for every learner, which matters where a test adds a class to match.
        return exec(db(),
                    u"INSERT INTO students (admission_no, full_name, gender, dob, nemis_upi, grade_level, "
                    "stream, pathway, boarding_status, guardian_name, guardian_phone, guardian_email, "
                    "status, created_at) VALUES ('%1', 'Learner %1', 'F', '2014-01-01', '', '%3', "
                    "'East', '', 'Day', 'Guardian', '0700000000', '', '%2', '2026-01-10')"_s.arg(
                        admission, status, grade));
    }
};

// The fields of the page a test reads and fills.
struct PageParts {
    // findChild gives null for a name no widget has, and nothing is checked here. Build this after
    // the page, and do not use it once the page is gone.
    explicit PageParts(const BackupAndPeriodPage &page) {
        statusLabel = page.findChild<QLabel *>(u"backupStatus"_s);
        sessionLabel = page.findChild<QLabel *>(u"backupSessionLabel"_s);
        fileNameLabel = page.findChild<QLabel *>(u"fileNameLabel"_s);
        summaryLabel = page.findChild<QLabel *>(u"backupSummaryLabel"_s);
        bannerLabel = page.findChild<QLabel *>(u"bannerLabel"_s);
        banner = page.findChild<QFrame *>(u"sandboxBanner"_s);
        backupPassword = page.findChild<QLineEdit *>(u"backupPassword"_s);
        confirmPassword = page.findChild<QLineEdit *>(u"confirmPassword"_s);
        openPassword = page.findChild<QLineEdit *>(u"openPassword"_s);
        protectionPassword = page.findChild<QLineEdit *>(u"protectionPassword"_s);
        nextYear = page.findChild<QLineEdit *>(u"nextYear"_s);
        closingAction = page.findChild<QComboBox *>(u"closingAction"_s);
        nextTerm = page.findChild<QComboBox *>(u"nextTerm"_s);
        promote = page.findChild<QCheckBox *>(u"promote"_s);
        carryForward = page.findChild<QCheckBox *>(u"carryForward"_s);
        gatePasses = page.findChild<QCheckBox *>(u"closeGatePasses"_s);
    }
    // showsCountsAndCards calls this, so a widget renamed in the page fails there as a plain
    // check. The other tests use the pointers without asking.
    bool complete() const {
        return statusLabel && sessionLabel && fileNameLabel && summaryLabel && bannerLabel && banner &&
               backupPassword && confirmPassword && openPassword && protectionPassword && nextYear &&
               closingAction && nextTerm && promote && carryForward && gatePasses;
    }

    // Borrowed pointers: the widgets are descendants of the page, which owns and deletes them.
    QLabel *statusLabel, *sessionLabel, *fileNameLabel, *summaryLabel, *bannerLabel;
    QFrame *banner;
    QLineEdit *backupPassword, *confirmPassword, *openPassword, *protectionPassword, *nextYear;
    QComboBox *closingAction, *nextTerm;
    QCheckBox *promote, *carryForward, *gatePasses;
};

// Folding the three parts into one string lets a single comparison cover kind, title and text, for
// example "warning|Password Mismatch|The backup password and ...".
QString messageLine(const ScriptedPrompts::Message &message) {
    return message.kind + u'|' + message.title + u'|' + message.text;
}

// Lines come in the order the messages were shown, and questions are among them with the kind
// "question". A test that wants only the newest takes last(), or mid() from a count it noted
// earlier.
QStringList messageLines(const ScriptedPrompts &prompts) {
    QStringList lines;
    for (const auto &message : prompts.messages)
        lines << messageLine(message);
    return lines;
}

// A vault whose clear header is the JSON given; nothing behind it is ever decrypted here.
QByteArray vaultWithHeader(const QByteArray &json) {
    // The length is passed because the eight bytes include a zero; without it QByteArray would
    // stop at that zero and leave it out.
    QByteArray bytes("QLAVLT2\0", 8);
    QByteArray length(4, '\0');
    // The header's length goes in front of it as four bytes, highest first. The 30 characters of
    // {"package_kind":"FULL_BACKUP"} give 00 00 00 1E.
    qToBigEndian<quint32>(quint32(json.size()), length.data());
    return bytes + length + json + QByteArray(44, 'z');
}

// Counts the records through the list queries, with empty filters for the whole list, so the
// page's figures are checked against a separate way of counting. It reads whichever database is
// open at the call: inside a sandbox it describes the sandbox, so a text wanted for the school
// must be taken before entering.
QString expectedStatus(const QString &lastBackup) {
    return u"Ready to back up: %1 Students  \u2022  %2 Staff  \u2022  %3 Assessments  \u2022  %4 Fee "
           "Transactions\nLast Encrypted Backup: %5"_s.arg(
               QString::number(dbm()->fetchStudents(QString(), QString(), QString()).value().size()),
               QString::number(dbm()->fetchStaff(QString()).value().size()),
               QString::number(dbm()->fetchAssessments(QString(), QString(), 0).value().size()),
               QString::number(dbm()->fetchFeeTransactions(QString(), QString()).value().size()), lastBackup);
}

// A question the page asked, drawn as the desk's message box draws it, in both themes; the
// contrast faults found, empty when it reads.
QString questionFaults(const ScriptedPrompts::Message &asked, const QString &name) {
    // The scripted prompts only record a question, so a box is built here from the recorded title
    // and text to have something to draw and measure.
    QMessageBox box(QMessageBox::Question, asked.title, asked.text, QMessageBox::Yes | QMessageBox::No);
    // Plain text shows characters such as < as they stand instead of reading them as markup, which
    // matters for school names put into the question.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    return faultsInBothThemes(&box, name);
}

// The page's record counts come from a thread of their own: waited for, never assumed.
bool countsShown(const BackupAndPeriodPage &page) {
    // Waiting runs the event loop, which the counting thread needs to hand its result to the page.
    // It gives up and returns false after two minutes, so wrap the call in QVERIFY.
    return QTest::qWaitFor([&page] { return !page.countsUnderway(); }, 120000);
}

// The last backup as the page shows it.
QString lastBackup() {
    // The fallback is the wording the page shows before a first backup, so
    // expectedStatus(lastBackup()) holds whether or not one was made.
    return dbm()->getSetting(u"last_backup_at"_s, u"Not created yet"_s).value();
}

// Qt Test runs each private slot as a test; a slot whose name ends in _data supplies the rows for
// the slot without that ending, which then runs once a row. The tests count on finding m_fixture
// with empty prompt records and the starting session.
class TestBackupAndPeriodPage : public PageTest<BackupPageFixture> {
    Q_OBJECT

private slots:
    // The counts are those of the full lists, rows whose learner is gone left out as the lists
    // leave them out; the cards, their buttons and the starting texts are as built.
    void showsCountsAndCards() {
        // One learner is transferred and the staff member is on leave, so a page that counted only
        // active people would differ from the full lists.
        QVERIFY(m_fixture->addLearner(u"ADM-1"_s));
        QVERIFY(m_fixture->addLearner(u"ADM-2"_s, u"Transferred"_s));
        QVERIFY(exec(m_fixture->db(),
                     u"INSERT INTO staff (staff_no, full_name, tsc_number, role_department, "
                     "phone, email, qualification, status) VALUES ('S-1', 'Ann', '', 'Maths', "
                     "'', '', 'BEd', 'On Leave')"_s));
        // A template with the learner's id left open: it is used once for a learner on the
        // register and once for an id that is not there.
        const QString mark =
            u"INSERT INTO assessments (student_id, subject, term, academic_year, exam_type, "
            "score, rubric_level, points, competency_summary, teacher_remarks, assessed_at) "
            "VALUES (%1, 'Maths', 'Term 1', '2026', 'CAT', 70, 'ME1', 6, '', '', '2026-03-01')"_s;
        // The placeholders are receipt number, learner id and entry type, so the same text makes a
        // payment, an invoice and an entry of a learner who is gone.
        const QString fee =
            u"INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, "
            "payment_method, reference_code, amount, term, academic_year, tx_date, recorded_by) "
            "VALUES ('%1', %2, '%3', 'Tuition', 'Cash', '', 100, 'Term 1', '2026', "
            "'2026-03-01', 'Bursar')"_s;
        // The database assigns the id, so it is read back. Were the learner missing, value(0)
        // would give an empty string and the inserts below would fail their checks.
        const QString learner =
            queryRows(m_fixture->db(), u"SELECT id FROM students WHERE admission_no = 'ADM-1'"_s).value(0);
        QVERIFY(exec(m_fixture->db(), mark.arg(learner)));
        QVERIFY(exec(m_fixture->db(), fee.arg(u"R-1"_s, learner, u"PAYMENT"_s)));
        QVERIFY(exec(m_fixture->db(), fee.arg(u"I-1"_s, learner, u"INVOICE"_s)));
        // Rows of a learner who is no longer on the register.
        QVERIFY(exec(m_fixture->db(), u"PRAGMA foreign_keys = OFF"_s));
        QVERIFY(exec(m_fixture->db(), mark.arg(9999)));
        QVERIFY(exec(m_fixture->db(), fee.arg(u"R-9"_s, u"9999"_s, u"PAYMENT"_s)));
        QVERIFY(exec(m_fixture->db(), u"PRAGMA foreign_keys = ON"_s));

        BackupAndPeriodPage page;
        const PageParts parts(page);
        QVERIFY(countsShown(page));
        QVERIFY(parts.complete());
        QVERIFY(countsShown(page));
        // The page must leave the rows of learner 9999 out just as the lists do; counted straight
        // from the tables, assessments and fee entries would each be one too many.
        QCOMPARE(parts.statusLabel->text(), expectedStatus(u"Not created yet"_s));
        QVERIFY(parts.statusLabel->text().startsWith(u"Ready to back up: "_s));
        QCOMPARE(parts.sessionLabel->text(), u"Current School Session: Term 1  \u2022  Academic Year 2026"_s);
        QCOMPARE(parts.fileNameLabel->text(), u"No backup file selected yet."_s);
        QVERIFY(
            parts.summaryLabel->text().startsWith(u"Select any Tavori Code Quellora (.qlabackup) file"_s));
        // The page is not shown in this test, so isVisible() would be false for every widget on
        // it. isHidden() tells whether the banner itself was hidden.
        QVERIFY(parts.banner->isHidden());
        QVERIFY(page.selectedBackupPath().isEmpty());
        QVERIFY(!parts.promote->isChecked());
        QVERIFY(parts.carryForward->isChecked());
        QVERIFY(parts.gatePasses->isChecked());
        // A box's caption wraps in a label of its own; clicking it ticks the box.
        QLabel *caption = nullptr;
        // The label is found by the box's accessible name, which ties the two texts together: if
        // either changes alone, no label matches and the check below fails.
        for (QLabel *label : page.findChildren<QLabel *>())
            if (label->text() == parts.promote->accessibleName()) caption = label;
        QVERIFY(caption);
        QCOMPARE(caption->text(),
                 u"Promote active students to the next class/grade and mark final-year learners "
                 "Graduated"_s);
        QTest::mouseClick(caption, Qt::LeftButton);
        QVERIFY(parts.promote->isChecked());
        for (QLineEdit *box :
             {parts.backupPassword, parts.confirmPassword, parts.openPassword, parts.protectionPassword})
            QCOMPARE(box->echoMode(), QLineEdit::Password);

        // Each pair is a button's text and the style class expected of it. The doubled && is Qt's
        // way to write a plain ampersand in a caption, since a single one marks a keyboard
        // shortcut, and text() returns it doubled.
        const QStringList mismatches = buttonClassMismatches(
            &page, {{u"Save Updated Backup (.qlabackup)"_s, u"GoldButton"_s},
                    {u"Export Period-Closing Package (.qlaclose)"_s, u"SuccessButton"_s},
                    {u"Exit Sandbox && Return to My School"_s, u"SecondaryButton"_s},
                    {u"Create Encrypted Backup (.qlabackup)"_s, u"GoldButton"_s},
                    {u"Choose .qlabackup File..."_s, u"SecondaryButton"_s},
                    {u"Open in Isolated Consultant Sandbox"_s, u"PrimaryButton"_s},
                    {u"Restore && Replace This Computer's Data"_s, u"DangerButton"_s},
                    {u"Close Period Now (Auto-Creates Safety Backup)"_s, u"PrimaryButton"_s},
                    {u"Export Offline Period-Closing Package (.qlaclose)"_s, u"SuccessButton"_s},
                    {u"Import && Apply Period-Closing Package (.qlaclose)..."_s, u"SuccessButton"_s}});
        QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(u", "_s)));
        QStringList cardTitles;
        // The cards share one object name, and the first label found inside a card is taken for
        // its title. A label placed ahead of the title, or cards created in another order, would
        // fail the comparison.
        for (const QFrame *card : page.findChildren<QFrame *>(u"FormSectionCard"_s))
            cardTitles << card->findChild<QLabel *>()->text();
        QCOMPARE(cardTitles, (QStringList{u"1. Back Up Complete School Data (.qlabackup)"_s,
                                          u"2. Open or Restore Backup File (.qlabackup)"_s,
                                          u"3. Close Term or Academic Year"_s,
                                          u"4. Apply Offline Period-Closing Package (.qlaclose)"_s}));
    }

    // Each row gives a stored session and a closing action and the year, term and promotion tick
    // the page must propose. The action is the data value of the closing box: 0 advances a term, 1
    // closes the year.
    void proposesTheNextSession_data() {
        QTest::addColumn<QString>("year"); // "<none>": no setting
        QTest::addColumn<QString>("term");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("nextYear");
        QTest::addColumn<QString>("nextTerm");
        QTest::addColumn<bool>("promote");
        const QString none = u"<none>"_s;
        QTest::newRow("term 1") << u"2026"_s << u"Term 1"_s << 0 << u"2026"_s << u"Term 2"_s << false;
        QTest::newRow("term 2") << u"2026"_s << u"Term 2"_s << 0 << u"2026"_s << u"Term 3"_s << false;
        QTest::newRow("term 3 rolls into the next year")
            << u"2026"_s << u"Term 3"_s << 0 << u"2027"_s << u"Term 1"_s << true;
        // Term 12 is not one of the three terms, yet it leads to Term 2 of the same year, exactly
        // as Term 1 does.
        QTest::newRow("term 12 holds a 1")
            << u"2026"_s << u"Term 12"_s << 0 << u"2026"_s << u"Term 2"_s << false;
        // A term without a number the page knows is handled as the last of the year: 2026 becomes
        // 2027, the term starts again at Term 1 and promotion is ticked.
        QTest::newRow("semester A") << u"2026"_s << u"Semester A"_s << 0 << u"2027"_s << u"Term 1"_s << true;
        // When the year is closed, the term it is closed from makes no difference: all three lead
        // to Term 1 of 2027 with promotion ticked.
        for (const char *term : {"Term 1", "Term 2", "Term 3"})
            QTest::addRow("closing the year from %s", term)
                << u"2026"_s << QString::fromLatin1(term) << 1 << u"2027"_s << u"Term 1"_s << true;
        // 2026/27 is no whole number to add one to; the proposal must still be the plain year
        // 2027.
        QTest::newRow("2026/27, closing the year")
            << u"2026/27"_s << u"Term 2"_s << 1 << u"2027"_s << u"Term 1"_s << true;
        // After the last term the closing is the year's, whatever the year's form.
        QTest::newRow("2026/27, after term 3")
            << u"2026/27"_s << u"Term 3"_s << 0 << u"2027"_s << u"Term 1"_s << true;
        // 99999999999 does not fit an int, whose largest value is 2147483647. The proposal is then
        // 2027, the year after the pinned clock's, and not a number wrapped round.
        QTest::newRow("year beyond an int")
            << u"99999999999"_s << u"Term 3"_s << 1 << u"2027"_s << u"Term 1"_s << true;
        // One more than the largest int is 2147483648, so the sum has to be made in a wider type;
        // in an int it would overflow.
        QTest::newRow("largest int") << u"2147483647"_s << u"Term 3"_s << 0 << u"2147483648"_s << u"Term 1"_s
                                     << true;
        // With the setting deleted the proposal is again 2027, one year after the pinned date.
        QTest::newRow("no year set, after term 3")
            << none << u"Term 3"_s << 0 << u"2027"_s << u"Term 1"_s << true;
    }
    // After the year's last term the closing box says the year closing: no "next term of the
    // same year" is offered, and it comes back once the session is a term with one after it.
    void closingActionsFollowTheSession() {
        // Starts from Term 3, so the first look at the box is the shortened list; the full list is
        // reached later by moving the session back to Term 2.
        QVERIFY(dbm()->setSetting(u"academic_year"_s, u"2026"_s));
        QVERIFY(dbm()->setSetting(u"current_term"_s, u"Term 3"_s));
        BackupAndPeriodPage page;
        const PageParts parts(page);
        // Reads the box anew at each call, because the refresh changes which entries it holds.
        const auto items = [&parts] {
            QStringList texts;
            for (int i = 0; i < parts.closingAction->count(); ++i)
                texts << parts.closingAction->itemText(i);
            return texts;
        };
        const QString yearClosing = u"Close Academic Year & Promote Classes to Next Year"_s;
        QCOMPARE(items(), QStringList{yearClosing});
        QCOMPARE(parts.closingAction->currentText(), yearClosing);
        QVERIFY(dbm()->setSetting(u"current_term"_s, u"Term 2"_s));
        // The setting was written past the page, so the page has to be told to read the session
        // again.
        page.refreshBackupPage();
        QCOMPARE(items(), (QStringList{u"Advance to Next Term (Same Academic Year)"_s, yearClosing}));
        QCOMPARE(parts.nextTerm->currentText(), u"Term 3"_s);
    }

    // Sets the stored session, builds the page on it, picks the row's closing action if it is
    // offered, and then disturbs the fields to see what a refresh puts back and what it leaves
    // alone.
    void proposesTheNextSession() {
        QFETCH(QString, year);
        QFETCH(QString, term);
        QFETCH(int, action);
        QFETCH(QString, nextYear);
        QFETCH(QString, nextTerm);
        QFETCH(bool, promote);
        // A deleted setting differs from an empty one: the row is about a school that never stored
        // a year.
        if (year == u"<none>"_s)
            QVERIFY(dbm()->deleteSetting(u"academic_year"_s));
        else
            QVERIFY(dbm()->setSetting(u"academic_year"_s, year));
        QVERIFY(dbm()->setSetting(u"current_term"_s, term));
        BackupAndPeriodPage page;
        const PageParts parts(page);
        // Both boxes start ticked, so clearing them here is what makes it visible at the end that
        // the refresh kept the choice.
        parts.carryForward->setChecked(false);
        parts.gatePasses->setChecked(false);
        // 0 advances a term, 1 closes the year; after the last term only the year closing is offered.
        if (const int offered = parts.closingAction->findData(action); offered >= 0)
            parts.closingAction->setCurrentIndex(offered);
        QCOMPARE(parts.nextYear->text(), nextYear);
        QCOMPARE(parts.nextTerm->currentText(), nextTerm);
        QCOMPARE(parts.promote->isChecked(), promote);
        // A refresh proposes afresh over what was typed; the other two boxes keep the choice.
        parts.nextYear->setText(u"typed"_s);
        // Set to the opposite of what is expected, so the check after the refresh passes only if
        // the refresh really wrote the box.
        parts.promote->setChecked(!promote);
        page.refreshBackupPage();
        // This also shows that the chosen closing action survives a refresh. Closing the year from
        // Term 1 must propose 2027 again; had the action fallen back to advancing a term, 2026
        // would stand here.
        QCOMPARE(parts.nextYear->text(), nextYear);
        QCOMPARE(parts.promote->isChecked(), promote);
        QVERIFY(!parts.carryForward->isChecked());
        QVERIFY(!parts.gatePasses->isChecked());
    }

    // The names each save chooser suggests; every chooser is cancelled, which ends its action
    // without a word.
    void suggestsFileNames_data() {
        // Each row gives a school name and a target year and the three names expected from them:
        // the backup's carries the pinned date, the other two carry the target term and year.
        QTest::addColumn<QString>("school"); // "<none>": no setting
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("backup");
        QTest::addColumn<QString>("safety");
        QTest::addColumn<QString>("package");
        // Outer blanks are dropped and each run of blanks inside becomes one underscore: "  Green
        // Hill  Academy " turns into Green_Hill_Academy.
        QTest::newRow("spaced name") << u"  Green   Hill  Academy "_s << u"2027"_s
                                     << u"Green_Hill_Academy_Backup_2026_05_14.qlabackup"_s
                                     << u"SafetyBackup_Before_Term2_2027.qlabackup"_s
                                     << u"Green_Hill_Academy_Close_Term2_2027.qlaclose"_s;
        // Without a school name the two kinds of file fall back differently: a backup is named for
        // Quellora, a package for "School".
        QTest::newRow("no school name")
            << u"<none>"_s << u"2027"_s << u"Quellora_Backup_2026_05_14.qlabackup"_s
            << u"SafetyBackup_Before_Term2_2027.qlabackup"_s << u"School_Close_Term2_2027.qlaclose"_s;
        // Characters that mean something in a path become underscores, and so does a leading dot,
        // while later dots stay: "../St. Mary's/Boys" turns into _._St._Mary_s_Boys. The slash in
        // the year 2026/27 is replaced in the same way.
        QTest::newRow("path characters")
            << u"../St. Mary's/Boys"_s << u"2026/27"_s << u"_._St._Mary_s_Boys_Backup_2026_05_14.qlabackup"_s
            << u"SafetyBackup_Before_Term2_2026_27.qlabackup"_s
            << u"_._St._Mary_s_Boys_Close_Term2_2026_27.qlaclose"_s;
        // A name starting with a dot would be a hidden file on Unix systems, so the dot becomes an
        // underscore. The blanks round the year are dropped.
        QTest::newRow("hidden-file name")
            << u".hidden"_s << u" 2027 "_s << u"_hidden_Backup_2026_05_14.qlabackup"_s
            << u"SafetyBackup_Before_Term2_2027.qlabackup"_s << u"_hidden_Close_Term2_2027.qlaclose"_s;
    }
    void suggestsFileNames() {
        QFETCH(QString, school);
        QFETCH(QString, year);
        QFETCH(QString, backup);
        QFETCH(QString, safety);
        QFETCH(QString, package);
        if (school == u"<none>"_s)
            QVERIFY(dbm()->deleteSetting(u"school_name"_s));
        else
            QVERIFY(dbm()->setSetting(u"school_name"_s, school));
        BackupAndPeriodPage page;
        const PageParts parts(page);
        parts.nextYear->setText(year);
        parts.nextTerm->setCurrentText(u"Term 2"_s);
        QSignalSpy changed(&page, &BackupAndPeriodPage::dataRestoredOrChanged);
        // No file name is queued, so each chooser records the name it was offered and then counts
        // as cancelled. The three calls fill suggestedFileNames in the order compared below.
        page.onCreateEncryptedBackup();
        page.onClosePeriodNow();
        page.onExportPeriodClosePackage();
        QCOMPARE(m_fixture->prompts.suggestedFileNames, (QStringList{backup, safety, package}));
        // The closing is among these calls and shows no question either: it asks where to put the
        // safety backup before it asks for agreement, and a cancelled chooser ends it there.
        QCOMPARE(messageLines(m_fixture->prompts), QStringList());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(storedSetting(u"current_term"_s), u"Term 1"_s);
    }

    // Each row is a file's bytes with the summary and the tone expected of it. The summary comes
    // from the clear header alone, so the filler behind the header does not matter.
    void inspectsFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("tone");
        const QByteArray current = vaultWithHeader(
            R"({"package_kind":"FULL_BACKUP","school_name":"Baraka Girls","campus_name":"Upper Campus",)"
            R"("academic_year":"2026","current_term":"Term 2","student_count":412,)"
            R"("created_at":"2026-05-01T10:00:00","password_protected":true})");
        // Each header field has its place in the summary: the campus stands in brackets after the
        // school, FULL_BACKUP reads "Full Encrypted School Backup" and password_protected becomes
        // Yes or No.
        QTest::newRow("current backup")
            << current
            << u"School: Baraka Girls (Upper Campus)\nSession: Term 2  \u2022  Academic Year 2026\nActive "
               "Learners: 412  \u2022  Package: Full Encrypted School Backup\nCreated: 2026-05-01T10:00:00  "
               "\u2022  Password Required: Yes"_s
            << u"verified"_s;
        // Empty and absent fields read alike. The school falls back to "Verified School", the
        // campus to "Main Campus", and term, year and creation time to a dash; a missing
        // password_protected counts as No.
        QTest::newRow("package, fields left empty")
            << vaultWithHeader(R"({"package_kind":"PERIOD_CLOSE_DELTA","school_name":"","student_count":0})")
            << u"School: Verified School (Main Campus)\nSession: \u2014  \u2022  Academic Year "
               u"\u2014\nActive "
               "Learners: 0  \u2022  Package: Period-Closing Package\nCreated: \u2014  \u2022  Password "
               "Required: No (Quellora Vault Key)"_s
            << u"verified"_s;
        // This older form has no JSON header to read, so the same fallbacks appear, but the
        // password is given as required.
        QTest::newRow("legacy backup") << QByteArray("QLABK1\0\0", 8) + QByteArray(60, 'z')
                                       << u"School: Verified School (Main Campus)\nSession: \u2014  \u2022  "
                                          u"Academic Year \u2014\nActive "
                                          "Learners: 0  \u2022  Package: Full Encrypted School "
                                          "Backup\nCreated: \u2014  \u2022  Password "
                                          "Required: Yes"_s
                                       << u"verified"_s;
        // An ordinary SQLite file given the backup's extension: the content decides, not the name,
        // and the summary says the file cannot be opened here.
        QTest::newRow("not a vault")
            << QByteArray("SQLite format 3\0", 16) + QByteArray(100, '\0')
            << u"This file is not an encrypted Tavori Code Quellora backup (.qlabackup) "
               "and cannot be opened or imported here."_s
            << u"refused"_s;
        // The header cannot be read: the text says so and the panel keeps the colours it had.
        QTest::newRow("unreadable header") << QByteArray("QLAVLT2\0\xff\xff\xff\xff", 12)
                                           << u"Unrecognized backup envelope header."_s << u"neutral"_s;
    }
    // Inspects the file twice, once by path and once through the chooser, with a failed inspection
    // between the two so that the second has something to put right.
    void inspectsFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, summary);
        QFETCH(QString, tone);
        const QString path = m_fixture->file(u"term 2 backup.qlabackup"_s);
        QVERIFY(writeFileBytes(path, bytes));
        BackupAndPeriodPage page;
        const PageParts parts(page);
        page.inspectBackupFile(path);
        QCOMPARE(page.selectedBackupPath(), path);
        QCOMPARE(parts.fileNameLabel->text(), u"term 2 backup.qlabackup"_s);
        QCOMPARE(parts.summaryLabel->text(), summary);
        QCOMPARE(parts.summaryLabel->property("tone").toString(), tone);
        // The result of an inspection stands on the page itself; no message box is shown for any
        // row, refused or not.
        QCOMPARE(m_fixture->prompts.messages.size(), 0);

        // The same through the chooser; a cancelled chooser keeps the file.
        page.inspectBackupFile(m_fixture->file(u"missing.qlabackup"_s));
        // The missing file leaves the panel in the refused tone, which the next inspection has to
        // change back for a file it can read.
        QCOMPARE(parts.summaryLabel->property("tone").toString(), u"refused"_s);
        m_fixture->prompts.fileNames.enqueue(path);
        page.onBrowseInspectFile();
        QCOMPARE(parts.summaryLabel->text(), summary);
        // The file with the unreadable header does not touch the tone. It read neutral on a fresh
        // page, and here, after the missing file, the refused tone remains.
        QCOMPARE(parts.summaryLabel->property("tone").toString(), tone == u"neutral"_s ? u"refused"_s : tone);
        // No name is queued any more, so this chooser is cancelled and the selection must stay as
        // it was.
        page.onBrowseInspectFile();
        QCOMPARE(page.selectedBackupPath(), path);
        QCOMPARE(m_fixture->prompts.messages.size(), 0);
    }

    // A file the page could not read is said to be unread, by name, in the refused tone, never
    // "not a backup"; whether it came from the chooser or was handed over at start-up. A package
    // behind such a name, and a restore chosen from one, are refused with the same sentence
    // before anything is asked.
    void tellsAFileItCouldNotRead_data() { addUnreadableFileRows(); }
    // Runs once for each kind of unreadable file, with a backup and a package of that kind, since
    // the page tells the two in different places: the backup's in the summary panel, the package's
    // in a message box.
    void tellsAFileItCouldNotRead() {
        QFETCH(QString, kind);
        // The bytes behind the failure are a proper header, so whatever is reported comes from the
        // reading and not from the content.
        const QString backup = makeUnreadableFile(
            m_fixture->folder(), kind + u".qlabackup"_s, kind,
            vaultWithHeader(R"({"package_kind":"FULL_BACKUP","school_name":"Baraka Girls"})"));
        const QString package = makeUnreadableFile(
            m_fixture->folder(), kind + u".qlaclose"_s, kind,
            vaultWithHeader(R"({"package_kind":"PERIOD_CLOSE_DELTA","school_name":"Baraka Girls"})"));
        QVERIFY(!backup.isEmpty() && !package.isEmpty());
        BackupAndPeriodPage page;
        const PageParts parts(page);

        page.openBackupOrPackageFile(backup, BackupAndPeriodPage::FileArrival::HandedOver);
        QCOMPARE(parts.summaryLabel->text(), unreadFileText(backup));
        QCOMPARE(parts.summaryLabel->property("tone").toString(), u"refused"_s);
        QCOMPARE(messageLines(m_fixture->prompts), QStringList());
        // The sentence, long path and all, reads in both themes without widening the page.
        page.resize(pageSizeOn(QSize(1366, 768)));
        const QString look = faultsInBothThemes(&page, u"backup-file-unread"_s);
        QVERIFY2(look.isEmpty(), qPrintable(look));
        // The path in the sentence has few places to wrap. A minimum width larger than the
        // viewport would mean the label pushes the page wider than the window.
        const auto *scroll = page.findChild<QScrollArea *>(u"backupScroll"_s);
        QVERIFY(scroll->widget()->minimumSizeHint().width() <= scroll->viewport()->width());

        page.openBackupOrPackageFile(package, BackupAndPeriodPage::FileArrival::HandedOver);
        QCOMPARE(messageLines(m_fixture->prompts),
                 QStringList{u"warning|Package Not Read|"_s + unreadFileText(package)});

        m_fixture->prompts.messages.clear();
        m_fixture->prompts.fileNames.enqueue(backup);
        // This road reports failure through its return value as well as the message, and no dialog
        // title is recorded: the password is not asked for when the file cannot be read.
        QVERIFY(!restoreChosenSchoolBackup(&page));
        QCOMPARE(messageLines(m_fixture->prompts),
                 QStringList{u"critical|Restore Failed|"_s + unreadFileText(backup)});
        QCOMPARE(m_fixture->prompts.dialogTitles, QStringList());
    }

    void createsBackups_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<bool>("mismatch");
        // With an empty password the backup is made without one, and whatever stands in the
        // confirmation box is passed over.
        QTest::newRow("no password, anything confirmed") << QString() << u"anything"_s << false;
        QTest::newRow("letter case differs") << u"Secret"_s << u"secret"_s << true;
        QTest::newRow("confirmation empty") << u"Secret"_s << QString() << true;
        QTest::newRow("equal") << u"Secret"_s << u"Secret"_s << false;
    }
    // Both outcomes go through one body: a mismatch must stop before the file chooser, and the
    // other rows must write the file and clear the boxes.
    void createsBackups() {
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(bool, mismatch);
        BackupAndPeriodPage page;
        const PageParts parts(page);
        QVERIFY(countsShown(page));
        QSignalSpy changed(&page, &BackupAndPeriodPage::dataRestoredOrChanged);
        parts.backupPassword->setText(password);
        parts.confirmPassword->setText(confirmation);
        const QString target = m_fixture->file(u"school.qlabackup"_s);
        m_fixture->prompts.fileNames.enqueue(target);
        page.onCreateEncryptedBackup();
        QCOMPARE(changed.count(), 0);
        if (mismatch) {
            QCOMPARE(
                messageLines(m_fixture->prompts),
                QStringList{u"warning|Password Mismatch|The backup password and confirmation password do "
                            "not match."_s});
            // No name was suggested, so the chooser did not open. The typed passwords are left
            // standing for correction.
            QCOMPARE(m_fixture->prompts.suggestedFileNames, QStringList());
            QVERIFY(!QFile::exists(target));
            QCOMPARE(parts.backupPassword->text(), password);
            QCOMPARE(parts.confirmPassword->text(), confirmation);
            return;
        }
        QCOMPARE(
            messageLines(m_fixture->prompts),
            QStringList{u"information|Encrypted Backup Created|Saved encrypted school backup:\n%1\n\nThis "
                        "file can only be opened inside Tavori Code Quellora."_s.arg(target)});
        // The clear header tells whether a password is needed, so this can be read without opening
        // the vault.
        QCOMPARE(readBackupHeader(target).value().password_protected, !password.isEmpty());
        QVERIFY(parts.backupPassword->text().isEmpty());
        QVERIFY(parts.confirmPassword->text().isEmpty());
        // A successful backup starts a new count, because the status text also names the time of
        // the last backup; comparing before the count is over would meet the old text.
        QVERIFY(countsShown(page));
        QCOMPARE(parts.statusLabel->text(), expectedStatus(lastBackup()));
        // The comparison above would also pass if the backup had recorded no time, since both
        // sides would then say "Not created yet". This check rules that out.
        QVERIFY(!parts.statusLabel->text().endsWith(u"Not created yet"_s));
    }

    void reportsAFailedBackup() {
        BackupAndPeriodPage page;
        const PageParts parts(page);
        QVERIFY(countsShown(page));
        QSignalSpy changed(&page, &BackupAndPeriodPage::dataRestoredOrChanged);
        parts.backupPassword->setText(u"pw"_s);
        parts.confirmPassword->setText(u"pw"_s);
        // The folder in this path does not exist, so the file cannot be created.
        const QString target = m_fixture->file(u"no such folder/school.qlabackup"_s);
        m_fixture->prompts.fileNames.enqueue(target);
        page.onCreateEncryptedBackup();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        const auto message = m_fixture->prompts.messages.first();
        QCOMPARE(message.kind, u"critical"_s);
        QCOMPARE(message.title, u"Backup Failed"_s);
        QString error;
        // The same operation is run again without the page to learn its own error text, which the
        // message box must pass on unchanged.
        QVERIFY(!dbm()->createEncryptedBackup(target, u"pw"_s, &error));
        QCOMPARE(message.text, error);
        // After a failure the password stays in its box, so the backup can be tried again without
        // typing it anew; createsBackups shows it cleared on success.
        QCOMPARE(parts.backupPassword->text(), u"pw"_s);
        QVERIFY(countsShown(page));
        QCOMPARE(parts.statusLabel->text(), expectedStatus(u"Not created yet"_s));
        QCOMPARE(changed.count(), 0);
    }

    // Sandbox and restore open the chooser first when nothing is selected; cancelled, nothing
    // follows. A file that is no vault stays selected, and the operation refuses it itself.
    void chooserComesFirst_data() {
        // Sandbox and restore behave alike up to the refusal, so one body serves both and the row
        // supplies the sentence each operation gives.
        QTest::addColumn<bool>("restore");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("sandbox")
            << false
            << u"warning|Cannot Open Backup|Only encrypted Quellora (.qlabackup) files can "
               "be opened in Consultant Sandbox."_s;
        QTest::newRow("restore")
            << true << u"warning|Restore Failed|Selected backup file does not exist or is invalid."_s;
    }
    void chooserComesFirst() {
        QFETCH(bool, restore);
        QFETCH(QString, refusal);
        BackupAndPeriodPage page;
        QSignalSpy changed(&page, &BackupAndPeriodPage::dataRestoredOrChanged);
        const auto run = [&] { restore ? page.onRestoreSelectedBackup() : page.onOpenInSandbox(); };
        // Nothing is selected and nothing is queued: the chooser opens, counts as cancelled, and
        // the action ends without a message.
        run();
        QCOMPARE(m_fixture->prompts.messages.size(), 0);
        QVERIFY(page.selectedBackupPath().isEmpty());

        const QString notes = m_fixture->file(u"notes.qlabackup"_s);
        QVERIFY(writeFileBytes(notes, "not a backup at all, just some notes"));
        m_fixture->prompts.fileNames.enqueue(notes);
        // This answers the restore's question, which comes before the file is judged. The sandbox
        // opens without a question, as opensAndLeavesTheSandbox shows.
        m_fixture->prompts.answers.enqueue(true);
        run();
        QCOMPARE(page.selectedBackupPath(), notes);
        // Only the last message is compared, because a restore has its question recorded before
        // the refusal.
        QCOMPARE(messageLines(m_fixture->prompts).last(), refusal);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!dbm()->isSandboxOpen());
    }

    // A restore asks first; "No" changes nothing. Yes replaces the open school, and the page
    // then shows the restored one.
    void restoresABackup() {
        // Restoring needs a signed-in account allowed to do it; restoreIsRefusedToABursar shows
        // what happens to another role.
        QVERIFY(addFixtureAccount(m_fixture->db()));
        signInHead();
        QVERIFY(m_fixture->addLearner(u"ADM-1"_s));
        const QString backup = m_fixture->file(u"before.qlabackup"_s);
        // The backup holds Term 1 and one learner. The second learner and Term 3 are written after
        // it, so a restore shows in the session as well as in the counts.
        QVERIFY(dbm()->createEncryptedBackup(backup, u"pw"_s));
        QVERIFY(m_fixture->addLearner(u"ADM-2"_s));
        QVERIFY(dbm()->setSetting(u"current_term"_s, u"Term 3"_s));
        BackupAndPeriodPage page;
        const PageParts parts(page);
        QVERIFY(countsShown(page));
        QSignalSpy changed(&page, &BackupAndPeriodPage::dataRestoredOrChanged);
        page.inspectBackupFile(backup);
        const QString confirm =
            u"question|Confirm School Restore|Restoring this backup will replace the school "
            "records currently open on this computer.\nAn automatic safety backup of the "
            "current database will be saved first.\n\nProceed?"_s;

        parts.openPassword->setText(u"pw"_s);
        page.onRestoreSelectedBackup(); // unanswered: No
        QCOMPARE(messageLines(m_fixture->prompts), QStringList{confirm});
        QCOMPARE(storedSetting(u"current_term"_s), u"Term 3"_s);

        // With a wrong password the question is still asked and answered Yes, and the failure
        // comes from opening the vault. The typed password stays and no change is signalled.
        parts.openPassword->setText(u"wrong"_s);
        m_fixture->prompts.answers.enqueue(true);
        page.onRestoreSelectedBackup();
        QCOMPARE(messageLines(m_fixture->prompts).last(), u"warning|Restore Failed|"_s + kUnlockFailed);
        QCOMPARE(parts.openPassword->text(), u"wrong"_s);
        QCOMPARE(changed.count(), 0);

        parts.openPassword->setText(u"pw"_s);
        m_fixture->prompts.answers.enqueue(true);
        page.onRestoreSelectedBackup();
        // The message says where the data the restore replaced is kept: a copy of its own.
        const QString safety = m_fixture->file(u"auto_prerestore_safety_20260514_093000.qlabackup"_s);
        // The safety backup's name carries the pinned moment, 2026-05-14 at 09:30:00, as
        // 20260514_093000.
        QCOMPARE(messageLines(m_fixture->prompts).last(),
                 u"information|Restore Complete|Successfully restored encrypted backup:\n"_s + backup +
                     u"\n\nThe data this restore replaced is kept in its safety backup:\n"_s + safety);
        QVERIFY(QFileInfo(safety).isFile());
        // One signal for the one restore that succeeded; the declined and the failed attempt
        // before it sent none.
        QCOMPARE(changed.count(), 1);
        QVERIFY(parts.openPassword->text().isEmpty());
        QCOMPARE(page.selectedBackupPath(), backup);
        QCOMPARE(storedSetting(u"current_term"_s), u"Term 1"_s);
        QCOMPARE(parts.sessionLabel->text(), u"Current School Session: Term 1  \u2022  Academic Year 2026"_s);
        QVERIFY(countsShown(page));
        QCOMPARE(parts.statusLabel->text(), expectedStatus(lastBackup()));
        // The proposals follow the restored session. From Term 3 the page would propose Term 1;
        // back at Term 1 it proposes Term 2.
        QCOMPARE(parts.nextTerm->currentText(), u"Term 2"_s);
    }

    // The restore shows its progress while its long parts run off the window's thread, and the
    // progress window's Cancel stops it with the school as it was.
    void restoreShowsItsProgressAndCanBeCancelled() {
        // Runs the same restore twice on one page, cancelled and then to the end, so the second
        // run also shows that a cancelled one leaves nothing in the way.
        QVERIFY(addFixtureAccount(m_fixture->db()));
        signInHead();
        const QString backup = m_fixture->file(u"before.qlabackup"_s);
        QVERIFY(dbm()->createEncryptedBackup(backup, u"pw"_s));
        QVERIFY(dbm()->setSetting(u"current_term"_s, u"Term 3"_s));
        BackupAndPeriodPage page;
        const PageParts parts(page);
        page.inspectBackupFile(backup);
        parts.openPassword->setText(u"pw"_s);

        // The scripted person cancels once the backup is a third read.
        m_fixture->prompts.cancelProgressAt = 30;
        m_fixture->prompts.answers.enqueue(true);
        page.onRestoreSelectedBackup();
        QCOMPARE(messageLines(m_fixture->prompts).last(),
                 u"warning|Restore Failed|The restore was cancelled, so nothing was restored."_s);
        // Term 3 was written after the backup was made, so finding it still here means the
        // cancelled restore replaced nothing.
        QCOMPARE(storedSetting(u"current_term"_s), u"Term 3"_s);
        QVERIFY(!m_fixture->prompts.progressSteps.isEmpty());

        // -1 switches the scripted cancelling off. The recorded steps are cleared as well, so the
        // checks below see the second run alone.
        m_fixture->prompts.cancelProgressAt = -1;
        m_fixture->prompts.progressSteps.clear();
        m_fixture->prompts.answers.enqueue(true);
        page.onRestoreSelectedBackup();
        QVERIFY(messageLines(m_fixture->prompts).last().startsWith(u"information|Restore Complete|"_s));
        QCOMPARE(storedSetting(u"current_term"_s), u"Term 1"_s);
        const QList<std::pair<int, int>> steps = m_fixture->prompts.progressSteps;
        QVERIFY(steps.size() >= 2);
        // Equal neighbours are allowed, since a part may report the same figure twice; a smaller
        // figure after a larger one fails.
        for (qsizetype i = 1; i < steps.size(); ++i)
            QVERIFY2(steps.at(i).first >= steps.at(i - 1).first, "the progress went back");
        QCOMPARE(steps.last(), (std::pair<int, int>{95, 100}));
    }

    // What a restore or an opened sandbox comes to is told once the work is over, on its own:
    // the progress window, its bar short of the end and its Cancel reaching nothing by then, is
    // gone before it, on every road, whether the work was done or cancelled.
    void theProgressWindowIsGoneWhenTheOutcomeIsTold_data() {
        // The road says how the operation is started, and cancelAt is the progress at which it is
        // cancelled, with -1 for not at all. A cancelled restore is a warning on the page but
        // critical on the chooser's road.
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("cancelAt");
        QTest::addColumn<QString>("told");
        QTest::newRow("restored on the page") << u"page"_s << -1 << u"information|Restore Complete|"_s;
        QTest::newRow("restore cancelled on the page") << u"page"_s << 30 << u"warning|Restore Failed|"_s;
        QTest::newRow("restored from a chosen file")
            << u"chooser"_s << -1 << u"information|Restore Complete|"_s;
        QTest::newRow("restore of a chosen file cancelled")
            << u"chooser"_s << 30 << u"critical|Restore Failed|"_s;
        QTest::newRow("sandbox opened") << u"sandbox"_s << -1 << u"information|Consultant Sandbox Opened|"_s;
        QTest::newRow("sandbox cancelled") << u"sandbox"_s << 30 << u"warning|Cannot Open Backup|"_s;
    }
    void theProgressWindowIsGoneWhenTheOutcomeIsTold() {
        QFETCH(QString, road);
        QFETCH(int, cancelAt);
        QFETCH(QString, told);
        QVERIFY(addFixtureAccount(m_fixture->db()));
        signInHead();
        const QString backup = m_fixture->file(u"before.qlabackup"_s);
        QVERIFY(dbm()->createEncryptedBackup(backup, u"pw"_s));
        BackupAndPeriodPage page;
        const PageParts parts(page);
        page.inspectBackupFile(backup);
        parts.openPassword->setText(u"pw"_s);
        ScriptedPrompts &prompts = m_fixture->prompts;
        prompts.cancelProgressAt = cancelAt;
        // The two restores ask before they start; the queued Yes lets them through.
        prompts.answers.enqueue(true);
        if (road == u"page"_s) {
            page.onRestoreSelectedBackup();
        } else if (road == u"sandbox"_s) {
            page.onOpenInSandbox();
        } else {
            prompts.fileNames.enqueue(backup);
            // On the chooser's road the password comes from an input dialog instead of the page's
            // box. The callback fills that one in and rejects a dialog of another kind, and its
            // return value stands for the dialog's result.
            prompts.onDialog = [](QDialog *dialog) {
                auto *ask = qobject_cast<QInputDialog *>(dialog);
                if (!ask) return int(QDialog::Rejected);
                ask->setTextValue(u"pw"_s);
                return int(QDialog::Accepted);
            };
            // The return value must agree with the outcome: true when the restore ran to its end,
            // false when it was cancelled.
            QCOMPARE(restoreChosenSchoolBackup(&page), cancelAt < 0);
        }
        // Without this the check for open progress windows would also pass for an operation that
        // showed none at all.
        QVERIFY(!prompts.progressSteps.isEmpty());
        QVERIFY2(messageLines(prompts).last().startsWith(told), qPrintable(messageLines(prompts).last()));
        // The prompts note how many progress windows are open as each message appears; the last
        // entry belongs to the outcome.
        QCOMPARE(prompts.progressWindowsOpenAtMessage.last(), 0);
    }

    // Restoring replaces every account: a bursar, whose page this is too, is told so on the page
    // and by the settings page's road before any file is chosen or anything asked, and the
    // school stays as it was. The bursar still makes backups here.
    void restoreIsRefusedToABursar() {
        // The backup and the change to Term 3 are made before the bursar is set as the current
        // user, so there is something a restore would visibly undo.
        QVERIFY(addFixtureAccount(m_fixture->db()));
        const QString backup = m_fixture->file(u"before.qlabackup"_s);
        QVERIFY(dbm()->createEncryptedBackup(backup, QString()));
        QVERIFY(dbm()->setSetting(u"current_term"_s, u"Term 3"_s));
        UserRecord bursar;
        bursar.username = u"otieno"_s;
        bursar.fullName = u"John Otieno"_s;
        bursar.role = u"Bursar"_s;
        dbm()->setCurrentUser(onTheAccounts(bursar));
        // Made while the bursar is the current user: saving a backup is allowed to this role,
        // restoring one is not.
        QVERIFY(dbm()->createEncryptedBackup(m_fixture->file(u"bursars.qlabackup"_s), QString()));
        BackupAndPeriodPage page;
        const QString refused =
            u"warning|Access Restricted|Your current role 'Bursar' does not have authorization to restore a "
            "school backup, which replaces every user account.\n\nPlease contact the School Administrator to "
            "adjust your role permissions."_s;

        page.inspectBackupFile(backup);
        m_fixture->prompts.messages.clear();
        // A Yes is ready in the queue, so an attempt that got as far as the question would go
        // through. Only a refusal ahead of it leaves the school unchanged.
        m_fixture->prompts.answers.enqueue(true);
        page.onRestoreSelectedBackup();
        QCOMPARE(messageLines(m_fixture->prompts), QStringList{refused});
        m_fixture->prompts.messages.clear();
        m_fixture->prompts.fileNames.enqueue(backup);
        QVERIFY(!restoreChosenSchoolBackup(&page));
        QCOMPARE(messageLines(m_fixture->prompts), QStringList{refused});
        // The queued file name was not taken, which shows that the chooser did not open.
        QCOMPARE(m_fixture->prompts.fileNames.size(), 1);
        QCOMPARE(storedSetting(u"current_term"_s), u"Term 3"_s);
    }

    // The sandbox opens on the backup's copy with the banner up, leaving it is refused while the
    // school's own file is missing, and then returns to the school with the banner gone.
    void opensAndLeavesTheSandbox() {
        QVERIFY(dbm()->setSetting(u"school_name"_s, u"Client Academy"_s));
        QVERIFY(m_fixture->addLearner(u"ADM-1"_s));
        const QString backup = m_fixture->file(u"client.qlabackup"_s);
        QVERIFY(dbm()->createEncryptedBackup(backup, QString()));
        // Counted when the backup is made. ADM-2 joins the school afterwards, so the sandbox must
        // show one learner fewer than the school itself.
        const qsizetype clientLearners = dbm()->fetchStudents(QString(), QString(), QString()).value().size();
        QVERIFY(m_fixture->addLearner(u"ADM-2"_s));
        // Taken now because expectedStatus reads the open database, and once the sandbox is open
        // that is the backup's copy.
        const QString ownStatus = expectedStatus(lastBackup());

        BackupAndPeriodPage page;
        const PageParts parts(page);
        QVERIFY(countsShown(page));
        QSignalSpy changed(&page, &BackupAndPeriodPage::dataRestoredOrChanged);
        // The backup has no password, but a typed one is not passed over: the opening is tried
        // with it and fails.
        parts.openPassword->setText(u"ignored"_s);
        m_fixture->prompts.fileNames.enqueue(backup);
        page.onOpenInSandbox();
        QCOMPARE(messageLines(m_fixture->prompts).last(), u"warning|Cannot Open Backup|"_s + kUnlockFailed);
        QCOMPARE(changed.count(), 0);
        QVERIFY(parts.banner->isHidden());

        parts.openPassword->clear();
        // The failed attempt left the file selected, so this call goes straight to it without a
        // chooser, and with the box cleared the vault opens.
        page.onOpenInSandbox();
        QVERIFY(dbm()->isSandboxOpen());
        const QString label = dbm()->sandboxLabel();
        QVERIFY(label.contains(u"Client Academy"_s));
        QCOMPARE(
            messageLines(m_fixture->prompts).last(),
            u"information|Consultant Sandbox Opened|Now working inside isolated sandbox for:\n%1\n\nAdjust "
            "fees, classes, or close periods safely, then click 'Export Period-Closing Package (.qlaclose)' "
            "or 'Save Updated Backup (.qlabackup)'."_s.arg(label));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!parts.banner->isHidden());
        QCOMPARE(parts.bannerLabel->text(),
                 u"Consultant Sandbox Active \u2014 Currently editing client backup: %1\nYour own computer's "
                 "primary school data is untouched. Export an updated .qlabackup or .qlaclose package before "
                 "exiting."_s.arg(label));
        QCOMPARE(dbm()->fetchStudents(QString(), QString(), QString()).value().size(), clientLearners);
        QVERIFY(countsShown(page));
        QCOMPARE(parts.statusLabel->text(), expectedStatus(lastBackup()));

        // Leaving asks first, with what the sandbox holds that leaving discards; No stays.
        QVERIFY(dbm()->logAudit(u"FEE_STRUCTURE_UPDATED"_s, u"Grade 7 tuition for Term 2"_s));
        // Saved from inside the sandbox, this is the one updated backup the question counts; the
        // activity entry logged before it is the one change.
        QVERIFY(dbm()->createEncryptedBackup(m_fixture->file(u"updated.qlabackup"_s), QString()));
        const QString leave =
            u"question|Leave Consultant Sandbox|Leaving the sandbox deletes its working copy "
            u"of:\n%1\n\n\u2022 "
            "Changes recorded in it since it was opened: 1\n\u2022 Updated backups saved from it: 1\n\u2022 "
            "Period-Closing Packages exported from it: 0\n\nChanges not saved in a backup or package are "
            "discarded.\n\nLeave the sandbox and return to your school?"_s.arg(label);
        // Noting how many messages there are lets mid(shown) pick out only what the next call
        // adds, since the list keeps everything from the start of the test.
        int shown = m_fixture->prompts.messages.size();
        page.onExitSandbox(); // unanswered: No
        QCOMPARE(messageLines(m_fixture->prompts).mid(shown), QStringList{leave});
        QVERIFY(dbm()->isSandboxOpen());
        QCOMPARE(changed.count(), 1);
        const QString faults = questionFaults(m_fixture->prompts.messages.last(), u"confirm-leave-sandbox"_s);
        QVERIFY2(faults.isEmpty(), qPrintable(faults));

        const QString primary = dbm()->primaryDatabasePath();
        // With the school's own file moved aside there is nothing to return to. The question is
        // still asked, then the exit fails and the page stays in the sandbox with its banner up
        // and no signal.
        QVERIFY(QFile::rename(primary, primary + u".away"_s));
        shown = m_fixture->prompts.messages.size();
        m_fixture->prompts.answers.enqueue(true);
        page.onExitSandbox();
        QCOMPARE(messageLines(m_fixture->prompts).mid(shown),
                 (QStringList{leave,
                              u"warning|Sandbox Exit Failed|Failed to re-open primary school database."_s}));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!parts.banner->isHidden());

        QVERIFY(QFile::rename(primary + u".away"_s, primary));
        shown = m_fixture->prompts.messages.size();
        m_fixture->prompts.answers.enqueue(true);
        page.onExitSandbox();
        QCOMPARE(messageLines(m_fixture->prompts).mid(shown), QStringList{leave}); // then says nothing
        // Two signals in the whole test: one when the sandbox opened and one now. The declined and
        // the failed exit sent none.
        QCOMPARE(changed.count(), 2);
        QVERIFY(!dbm()->isSandboxOpen());
        QVERIFY(parts.banner->isHidden());
        QVERIFY(countsShown(page));
        // The text saved before entering fits again, so nothing done in the sandbox reached the
        // school's own counts or its time of last backup.
        QCOMPARE(parts.statusLabel->text(), ownStatus);
    }

    // Takes one page through a closing in stages: no target year, a declined question, an agreed
    // closing, and one whose safety backup cannot be written. The stages build on each other, so
    // their order matters.
    void closesThePeriod() {
        signInHead(); // nobody signed in writes nothing
        BackupAndPeriodPage page;
        const PageParts parts(page);
        QSignalSpy changed(&page, &BackupAndPeriodPage::dataRestoredOrChanged);
        // Blanks only are no year, for closing and for exporting alike.
        parts.nextYear->setText(u"   "_s);
        page.onClosePeriodNow();
        page.onExportPeriodClosePackage();
        QCOMPARE(
            messageLines(m_fixture->prompts),
            (QStringList{u"warning|Target Year Required|Enter the target academic year before closing."_s,
                         u"warning|Target Year Required|Enter the target academic year first."_s}));
        // Neither action got as far as its chooser; the year is checked first.
        QCOMPARE(m_fixture->prompts.suggestedFileNames, QStringList());

        // It asks first, in numbers; No changes nothing and writes no safety backup.
        QVERIFY(m_fixture->addLearner(u"ADM-1"_s, u"Active"_s, u"Grade 5"_s));
        QVERIFY(m_fixture->addLearner(u"ADM-2"_s, u"Active"_s, u"Grade 5"_s));
        // The third learner is transferred. The question must speak of 2 learners, both for
        // promoting and for invoicing, although 3 stand in Grade 5.
        QVERIFY(m_fixture->addLearner(u"ADM-3"_s, u"Transferred"_s, u"Grade 5"_s));
        // Puts the proposed year 2026 back in place of the blanks typed above; with those still
        // there the closing would stop at the year again.
        page.refreshBackupPage();
        // Ticked only after the refresh, which sets this box to its own proposal: unticked, coming
        // from Term 1.
        parts.promote->setChecked(true);
        parts.protectionPassword->setText(u"guard"_s);
        const QString safety = m_fixture->file(u"safety.qlabackup"_s);
        // How many classes a new school file holds is read rather than assumed, and the question
        // says "1 class" or "%1 classes" to match.
        const int classes = scalar(m_fixture->db(), u"SELECT COUNT(*) FROM classes_and_streams"_s).toInt();
        const QString ask =
            u"question|Confirm Period Closing|Closing Term 1 2026 moves the whole school to Term 2 2026. It "
            "will:\n\n\u2022 promote 2 learners to the next grade and mark 0 final-year learners "
            "Graduated\n\u2022 move %1 to academic year 2026\n\u2022 invoice up to 2 active learners for "
            "Term 2 2026\n\u2022 close 0 open gate passes\n\nNo fee lines for Term 2 2026, so these learners "
            "will not be invoiced: Grade 6 (KPSEA) (2 learners).\n\nA safety backup of the current data is "
            "written "
            "first to:\n%2\n\nProceed?"_s.arg(classes == 1 ? u"1 class"_s : u"%1 classes"_s.arg(classes),
                                              safety);
        // The chooser comes before the question, so the question can name the file the safety
        // backup will go to. The file is not written until the answer is Yes.
        m_fixture->prompts.fileNames.enqueue(safety);
        page.onClosePeriodNow(); // unanswered: No
        // The first two messages are the warnings about the year; from the third on there must be
        // the question and nothing else.
        QCOMPARE(messageLines(m_fixture->prompts).mid(2), QStringList{ask});
        QCOMPARE(changed.count(), 0);
        QVERIFY(!QFileInfo::exists(safety));
        QCOMPARE(storedSetting(u"current_term"_s), u"Term 1"_s);
        const QString faults =
            questionFaults(m_fixture->prompts.messages.last(), u"confirm-period-closing"_s);
        QVERIFY2(faults.isEmpty(), qPrintable(faults));

        // The declined attempt used up its file name, so it is queued again for the one that is
        // agreed to.
        m_fixture->prompts.fileNames.enqueue(safety);
        m_fixture->prompts.answers.enqueue(true);
        page.onClosePeriodNow();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(
            messageLines(m_fixture->prompts).last(),
            u"information|Period Closed Successfully|Session updated to Term 2 (2026).\n\n\u2022 Safety "
            "backup saved: %1\n\u2022 Students promoted: 2\n\u2022 Final-year students graduated: 0\n\u2022 "
            "New-term invoices generated: 0\n\u2022 Open gate passes closed: 0\n\u2022 Not invoiced, no fee "
            "lines "
            "for Term 2 2026: Grade 6 (KPSEA) (2 learners)"_s.arg(safety));
        // The password from the protection box is used for the safety backup too, and its clear
        // header says so.
        QVERIFY(readBackupHeader(safety).value().password_protected);
        QCOMPARE(parts.protectionPassword->text(), u"guard"_s);
        QCOMPARE(parts.sessionLabel->text(), u"Current School Session: Term 2  \u2022  Academic Year 2026"_s);
        // After the closing the page proposes afresh from the new session: Term 2 leads to Term 3.
        QCOMPARE(parts.nextTerm->currentText(), u"Term 3"_s);

        // The closing fails when its safety backup cannot be written: nothing moves.
        m_fixture->prompts.fileNames.enqueue(m_fixture->file(u"gone/safety.qlabackup"_s));
        m_fixture->prompts.answers.enqueue(true);
        page.onClosePeriodNow();
        QCOMPARE(m_fixture->prompts.messages.last().kind, u"critical"_s);
        QCOMPARE(m_fixture->prompts.messages.last().title, u"Period Closing Failed"_s);
        QVERIFY(!m_fixture->prompts.messages.last().text.isEmpty());
        QCOMPARE(changed.count(), 1);
        // The failed attempt would have moved on to Term 3. The session still stands at Term 2,
        // where the agreed closing left it.
        QCOMPARE(storedSetting(u"current_term"_s), u"Term 2"_s);
    }

    // A figure the closing's question could not read is no zero: with the learners, the classes
    // or the fee lines unread, nobody is asked to agree to promoting or invoicing "0 learners",
    // and nothing moves.
    void unreadFiguresAskNothing_data() {
        // One row for each table the question takes its figures from. Each is made unreadable by
        // itself, so a figure that quietly became 0 would be noticed whichever it was.
        QTest::addColumn<QString>("table");
        QTest::newRow("learners") << u"students"_s;
        QTest::newRow("classes") << u"classes_and_streams"_s;
        QTest::newRow("fee lines") << u"fee_structures"_s;
    }
    void unreadFiguresAskNothing() {
        QFETCH(QString, table);
        QVERIFY(m_fixture->addLearner(u"ADM-1"_s, u"Active"_s, u"Grade 5"_s));
        BackupAndPeriodPage page;
        const PageParts parts(page);
        QSignalSpy changed(&page, &BackupAndPeriodPage::dataRestoredOrChanged);
        page.refreshBackupPage();
        // Promotion and invoicing are both ticked, so that the learners, the classes and the fee
        // lines are all needed for the question.
        parts.promote->setChecked(true);
        parts.carryForward->setChecked(true);
        const QString safety = m_fixture->file(u"safety.qlabackup"_s);
        m_fixture->prompts.fileNames.enqueue(safety);
        // A renamed table makes the queries on it fail, which is not the same as an empty table.
        // The name is put back right after the call, because the checks below read the database
        // again.
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE %1 RENAME TO away"_s.arg(table)));
        page.onClosePeriodNow();
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE away RENAME TO %1"_s.arg(table)));
        const QStringList shown = messageLines(m_fixture->prompts);
        // One message and no question: the warning takes its place, and the queued file name leads
        // to no safety backup on disk.
        QCOMPARE(shown.size(), 1);
        QVERIFY2(
            shown.first().startsWith(u"warning|Records Not Read|The school's records for the closing could "
                                     "not be read ("_s),
            qPrintable(shown.first()));
        QCOMPARE(changed.count(), 0);
        QVERIFY(!QFileInfo::exists(safety));
        QCOMPARE(storedSetting(u"current_term"_s), u"Term 1"_s);
        QCOMPARE(scalar(m_fixture->db(), u"SELECT grade_level FROM students"_s).toString(), u"Grade 5"_s);
    }

    // The closing runs on the period its question showed: moved on by another program while
    // the safety backup was written, the school is not closed a second time, and the refusal
    // names where it is now.
    void closingRefusedWhenTheSchoolMovedMeanwhile() {
        // Imitates a second program with a hook that changes the session in the middle of the
        // closing, after the question was answered and the safety backup written.
        signInHead(); // nobody signed in writes nothing
        QVERIFY(m_fixture->addLearner(u"ADM-1"_s, u"Active"_s, u"Grade 5"_s));
        BackupAndPeriodPage page;
        const PageParts parts(page);
        QSignalSpy changed(&page, &BackupAndPeriodPage::dataRestoredOrChanged);
        page.refreshBackupPage();
        parts.promote->setChecked(true);
        // Term 3 is chosen over the proposed Term 2, so the term the closing aims for differs from
        // the one the school is moved to meanwhile, and the refusal has to name the right one.
        parts.nextTerm->setCurrentIndex(parts.nextTerm->findText(u"Term 3"_s));
        // The hook is called with the name of each step reached and acts on one: the moment the
        // safety backup is written and the period not yet closed.
        setBackupStepHook([](const char *reached) {
            if (qstrcmp(reached, "period-backup-written") == 0)
                dbm()->setSetting(u"current_term"_s, u"Term 2"_s);
        });
        m_fixture->prompts.fileNames.enqueue(m_fixture->file(u"safety.qlabackup"_s));
        m_fixture->prompts.answers.enqueue(true);
        page.onClosePeriodNow();
        // Removed straight after the call, so no later closing or backup runs into it.
        setBackupStepHook({});
        // The question was asked while the school was still at Term 1 and says so. The refusal
        // below names both that term and the one found afterwards.
        QVERIFY(m_fixture->prompts.messages.first().text.startsWith(
            u"Closing Term 1 2026 moves the whole school to Term 3 2026."_s));
        QCOMPARE(messageLines(m_fixture->prompts).last(),
                 u"critical|Period Closing Failed|This school has moved on to Term 2 2026 since this closing "
                 "of Term 1 2026 was asked for. The period was not closed."_s);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(storedSetting(u"current_term"_s), u"Term 2"_s);
        // The learner is still in Grade 5, so the refusal came before any promotion, not after
        // half of one.
        QCOMPARE(scalar(m_fixture->db(), u"SELECT grade_level FROM students"_s).toString(), u"Grade 5"_s);
    }

    // On the demonstration school every learner's class is read as an import reads a class cell
    // ("Grade 6" Green stands on the ladder's "Grade 6 (KPSEA)"): eight go into the school's own
    // classes of the next grade, never into the ladder's "Grade 6 (KPSEA)" or "Grade 9 (KJSEA)",
    // which no class has, nor into a stream the grade does not hold. Grade 9 (JSS) North leads into
    // a grade no class holds: its two learners stay, each named with why in the box before and the
    // result after. Every grade has fee lines, so nobody is left uninvoiced.
    void closingNamesLearnersOffTheLadder() {
        QVERIFY(dbm()->seedDemoSchool());
        // The demonstration school brings its own session, so it is read instead of assumed. The
        // invoices are looked for in Term 1 of 2027 further down, so the page's proposal from this
        // session has to lead there.
        const QString session = dbm()->getSetting(u"current_term"_s).value();
        BackupAndPeriodPage page;
        const PageParts parts(page);
        page.refreshBackupPage();
        parts.promote->setChecked(true);
        const QString safety = m_fixture->file(u"demo-safety.qlabackup"_s);
        m_fixture->prompts.fileNames.enqueue(safety);
        page.onClosePeriodNow(); // unanswered: No
        const QString asked = m_fixture->prompts.messages.value(0).text;
        const QString kept =
            u"The school has no class in Grade 10 (Senior): Chebet Nasimiyu Wekesa "
            "(ADM-2026-003, Grade 9 (JSS) North), David Mwenda Kirimi (ADM-2026-004, Grade 9 "
            "(JSS) North)"_s;
        // Eight promoted and two kept make up the ten active learners. The kept ones are listed
        // under a heading of their own, with the reason given once ahead of the names.
        QVERIFY2(asked.contains(u"\u2022 promote 8 learners to the next grade and mark 0 final-year learners "
                                "Graduated\n\u2022 keep 2 learners where they are, named below\n"_s) &&
                     asked.contains(u"\n\nThese learners will stay where they are:\n"_s + kept + u"\n\n"_s),
                 qPrintable(asked));
        // The question must mention neither a lack of fee lines nor the two grade names that exist
        // on the ladder but in none of the school's classes.
        for (const QString &absent : {u"No fee lines"_s, u"(KPSEA)"_s, u"(KJSEA)"_s})
            QVERIFY2(!asked.contains(absent), qPrintable(asked));
        QCOMPARE(dbm()->getSetting(u"current_term"_s).value(), session);
        const QString faults =
            questionFaults(m_fixture->prompts.messages.value(0), u"confirm-period-closing-off-ladder"_s);
        QVERIFY2(faults.isEmpty(), qPrintable(faults));

        m_fixture->prompts.fileNames.enqueue(safety);
        m_fixture->prompts.answers.enqueue(true);
        page.onClosePeriodNow();
        const ScriptedPrompts::Message told = m_fixture->prompts.messages.last();
        QCOMPARE(told.title, u"Period Closed Successfully"_s);
        // The result ends with the same sentence the question showed, so what was announced is
        // what was done.
        QVERIFY2(told.text.contains(u"\u2022 Students promoted: 8\n"_s) &&
                     told.text.endsWith(u"\n\u2022 Learners kept where they are: 2\n"_s + kept),
                 qPrintable(told.text));
        // Nobody is left in a class the school does not hold.
        QCOMPARE(
            scalar(m_fixture->db(),
                   u"SELECT COUNT(*) FROM students s WHERE NOT EXISTS (SELECT 1 FROM classes_and_streams c "
                   "WHERE c.grade_level = s.grade_level AND c.stream_name = s.stream)"_s)
                .toInt(),
            0);
        // Learners sent to a ladder name that no class has would be found here.
        QCOMPARE(scalar(m_fixture->db(),
                        u"SELECT COUNT(*) FROM students WHERE grade_level IN ('Grade 6 (KPSEA)', "
                        "'Grade 9 (KJSEA)')"_s)
                     .toInt(),
                 0);
        // Every active learner of the new term invoiced.
        QCOMPARE(
            scalar(m_fixture->db(),
                   u"SELECT COUNT(*) FROM students WHERE status = 'Active' AND id NOT IN (SELECT student_id "
                   "FROM fee_transactions WHERE tx_type = 'INVOICE' AND term = 'Term 1' AND academic_year = "
                   "'2027')"_s)
                .toInt(),
            0);
    }

    // A learner whose next grade no class of the school holds is named, with why, in the closing's
    // question and its result, and stays where they are.
    void closingNamesGradesNoClassHolds() {
        signInHead(); // nobody signed in writes nothing
        QVERIFY(dbm()->setSetting(u"academic_year"_s, u"2026"_s));
        QVERIFY(dbm()->setSetting(u"current_term"_s, u"Term 3"_s));
        QVERIFY(m_fixture->addLearner(u"ADM-1"_s, u"Active"_s, u"Grade 5"_s));
        // The school gets a class for Grade 5 East, where addLearner puts its learner, and none
        // for the grade after it, so promotion has no class to lead to.
        QVERIFY(exec(m_fixture->db(),
                     u"INSERT INTO classes_and_streams (curriculum_id, grade_level, stream_name, "
                     "class_teacher_id, class_teacher_name, room, capacity, academic_year, "
                     "created_at) VALUES ('kenyan_cbc', 'Grade 5', 'East', 0, '', 'R1', 40, "
                     "'2026', '2026-01-01')"_s));
        BackupAndPeriodPage page;
        const PageParts parts(page);
        parts.promote->setChecked(true);
        // Unticked, so fee lines and invoices play no part and the question is about the promotion
        // alone.
        parts.carryForward->setChecked(false);
        const QString safety = m_fixture->file(u"safety.qlabackup"_s);
        // Both rounds are queued in advance: the file name twice, then a No for the first closing
        // and a Yes for the second.
        m_fixture->prompts.fileNames.enqueue(safety);
        m_fixture->prompts.fileNames.enqueue(safety);
        m_fixture->prompts.answers.enqueue(false);
        m_fixture->prompts.answers.enqueue(true);
        page.onClosePeriodNow();
        const QString asked = m_fixture->prompts.messages.value(0).text;
        QVERIFY2(asked.contains(u"\n\nThese learners will stay where they are:\nThe school has no class in "
                                "Grade 6 (KPSEA): "_s) &&
                     asked.contains(u"(ADM-1, Grade 5"_s),
                 qPrintable(asked));
        page.onClosePeriodNow();
        const ScriptedPrompts::Message told = m_fixture->prompts.messages.last();
        QCOMPARE(told.title, u"Period Closed Successfully"_s);
        QVERIFY2(told.text.contains(u"Learners kept where they are: 1\nThe school has no class in Grade 6 "
                                    "(KPSEA): "_s),
                 qPrintable(told.text));
        // The period was closed, yet the learner remains in Grade 5, as the question and the
        // result both said.
        QCOMPARE(scalar(m_fixture->db(), u"SELECT grade_level FROM students"_s).toString(), u"Grade 5"_s);
    }

    // Leaving a sandbox counts the backups the user saved from it: the safety copy a closing in
    // it wrote holds the state before the closing and is no saved work, so after a closing alone
    // the count is 0, and 1 once the user saves an updated backup.
    void sandboxCountsOnlyBackupsTheUserSaved() {
        signInHead(); // nobody signed in writes nothing
        QVERIFY(m_fixture->addLearner(u"ADM-1"_s, u"Active"_s, u"Grade 5"_s));
        const QString backup = m_fixture->file(u"client.qlabackup"_s);
        QVERIFY(dbm()->createEncryptedBackup(backup, QString()));
        BackupAndPeriodPage page;
        const PageParts parts(page);
        m_fixture->prompts.fileNames.enqueue(backup);
        // The chosen backup has no password and the password box is empty, so it opens directly.
        page.onOpenInSandbox();
        QVERIFY(dbm()->isSandboxOpen());

        // From here on the page works on the sandbox's copy, so the closing and its safety backup
        // belong to the sandbox.
        parts.promote->setChecked(true);
        m_fixture->prompts.fileNames.enqueue(m_fixture->file(u"sandbox-safety.qlabackup"_s));
        m_fixture->prompts.answers.enqueue(true);
        page.onClosePeriodNow();
        QCOMPARE(m_fixture->prompts.messages.last().title, u"Period Closed Successfully"_s);
        // Asks to leave without an answer in the queue, which counts as No: the sandbox stays
        // open, the question can be read, and the lambda can be called again later.
        const auto leaving = [&] {
            page.onExitSandbox(); // unanswered: No
            return m_fixture->prompts.messages.last().text;
        };
        // A safety backup file was written by the closing just before, and still the count must be
        // 0.
        QString asked = leaving();
        QVERIFY2(asked.contains(u"\u2022 Updated backups saved from it: 0\n"_s), qPrintable(asked));

        m_fixture->prompts.fileNames.enqueue(m_fixture->file(u"updated.qlabackup"_s));
        page.onCreateEncryptedBackup();
        // Only the backup made through the page's own action was added since the last question,
        // which takes the count from 0 to 1.
        asked = leaving();
        QVERIFY2(asked.contains(u"\u2022 Updated backups saved from it: 1\n"_s), qPrintable(asked));
        QVERIFY(dbm()->isSandboxOpen());
    }

    // Figures that could not be counted are shown unknown, never as nothing: the records a backup
    // would carry with a table unread, and the changes leaving a sandbox would discard with its
    // count unread (the changes here write no activity entry, so its log would say none).
    void unreadCountsShowUnknown() {
        QVERIFY(m_fixture->addLearner(u"ADM-1"_s));
        BackupAndPeriodPage page;
        const PageParts parts(page);
        QVERIFY(countsShown(page));
        // Renaming one table is enough to make the count fail. The page is idle at this point, so
        // the refresh below is what runs into it.
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE staff RENAME TO away"_s));
        // Announces the warning the failed query will print. Qt Test fails the test if an
        // announced message does not come, so this also proves that the query did fail.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"no such table: staff"_s));
        page.refreshBackupPage();
        QVERIFY(countsShown(page));
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE away RENAME TO staff"_s));
        QVERIFY(countsShown(page));
        // One unread table turns all four figures into dashes, not only the one for staff.
        QCOMPARE(
            parts.statusLabel->text(),
            u"Ready to back up: \u2014 Students  \u2022  \u2014 Staff  \u2022  \u2014 Assessments  \u2022  "
            "\u2014 Fee Transactions\nLast Encrypted Backup: Not created yet"_s);
        page.resize(1366, 768);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QString look = faultsInBothThemes(&page, u"backup-counts-unread"_s);
        QVERIFY2(look.isEmpty(), qPrintable(look));

        const QString backup = m_fixture->file(u"client.qlabackup"_s);
        QVERIFY(dbm()->createEncryptedBackup(backup, QString()));
        m_fixture->prompts.fileNames.enqueue(backup);
        page.onOpenInSandbox();
        QVERIFY(dbm()->isSandboxOpen());
        QVERIFY(dbm()->setSetting(u"report_closing_date"_s, u"2026-04-10"_s));
        QSqlQuery aside(dbm()->database());
        // The sandbox keeps its count of changes in a temporary table of this connection. It is
        // moved aside and a table without the column "changed" takes its name, so the query that
        // reads the count fails instead of finding none.
        QVERIFY(aside.exec(u"ALTER TABLE temp.quellora_sandbox_changes RENAME TO counted_aside"_s));
        QVERIFY(aside.exec(u"CREATE TEMP TABLE quellora_sandbox_changes (other INTEGER)"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"no such column: changed"_s));
        page.onExitSandbox(); // unanswered: No
        const QString asked = m_fixture->prompts.messages.last().text;
        // The dash stands for a count that could not be read. The setting written above is a real
        // change, so a 0 here would tell the user there is nothing to lose.
        QVERIFY2(asked.contains(u"\u2022 Changes recorded in it since it was opened: \u2014\n"_s),
                 qPrintable(asked));
        const QString faults =
            questionFaults(m_fixture->prompts.messages.last(), u"leave-sandbox-uncounted"_s);
        QVERIFY2(faults.isEmpty(), qPrintable(faults));
        QVERIFY(dbm()->isSandboxOpen());
    }

    void exportsAPackage() {
        BackupAndPeriodPage page;
        const PageParts parts(page);
        QSignalSpy changed(&page, &BackupAndPeriodPage::dataRestoredOrChanged);
        const QString package = m_fixture->file(u"term2.qlaclose"_s);
        m_fixture->prompts.fileNames.enqueue(package);
        // Exporting asks no question, since it changes nothing on this school; only the chooser
        // needs its queued name.
        page.onExportPeriodClosePackage();
        QCOMPARE(
            messageLines(m_fixture->prompts),
            QStringList{u"information|Period-Closing Package Exported|Saved lightweight encrypted "
                        "Period-Closing Package:\n%1\n\nCopy this file to the school computer (e.g. via USB "
                        "flash drive) and import it under 'Apply Offline Period-Closing Package'. Student "
                        "fee payments and admissions entered at school while you were away will be "
                        "preserved."_s.arg(package)});
        // The package carries the session it leads to, so its header says Term 2 while the school
        // it was made on still stands at Term 1.
        const VaultHeader header = readBackupHeader(package).value();
        QCOMPARE(header.package_kind, u"PERIOD_CLOSE_DELTA"_s);
        QCOMPARE(header.current_term, u"Term 2"_s);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(storedSetting(u"current_term"_s), u"Term 1"_s);

        // A folder that does not exist makes the writing fail, which is reported as critical and
        // signals no change.
        m_fixture->prompts.fileNames.enqueue(m_fixture->file(u"gone/term2.qlaclose"_s));
        page.onExportPeriodClosePackage();
        QCOMPARE(m_fixture->prompts.messages.last().kind, u"critical"_s);
        QCOMPARE(m_fixture->prompts.messages.last().title, u"Export Failed"_s);
        QVERIFY(!m_fixture->prompts.messages.last().text.isEmpty());
        QCOMPARE(changed.count(), 0);
    }

    // The package is read and sealed off the window's thread: while its work is held the window
    // goes on turning, and once let go the package is written, readable with its password.
    void exportsThePackageOffTheWindow() {
        BackupAndPeriodPage page;
        const PageParts parts(page);
        // The page's first count runs on a thread too; it is waited for, so the export's work is
        // the only one left when the hook is set.
        QVERIFY(countsShown(page));
        parts.protectionPassword->setText(u"pkg pass"_s);
        const QString package = m_fixture->file(u"held.qlaclose"_s);
        m_fixture->prompts.fileNames.enqueue(package);
        HeldWork work;
        // Written in the hook, which may run on another thread than the one that reads it below,
        // hence atomic.
        std::atomic<bool> onTheWindow{false};
        setBackupStepHook([&](const char *reached) {
            if (qstrcmp(reached, "package-read") != 0) return;
            // Holding the window's own thread would stop the event loop that has to go on turning.
            // The hook therefore only notes the fact and returns, and the test fails below instead
            // of hanging.
            if (QThread::currentThread() == qApp->thread()) {
                onTheWindow = true;
                return;
            }
            work.hold();
        });
        // A failing QVERIFY returns from the function at once. The guard takes the hook away on
        // that road too, and since locals are destroyed in reverse order it does so before the
        // flag and the held work the hook refers to are gone.
        const auto unhook = qScopeGuard([] { setBackupStepHook({}); });
        // Has to start before the export, which returns only when the package is written; the
        // turns counted are those made while the export is under way.
        work.watchWindow();
        page.onExportPeriodClosePackage();
        work.stopWatching();
        QVERIFY2(!onTheWindow.load(), "the package was read on the window's thread");
        QCOMPARE(work.held(), 1);
        QVERIFY(work.turnsWhileHeld() >= HeldWork::kTurnsHeld);
        QCOMPARE(m_fixture->prompts.messages.last().title, u"Period-Closing Package Exported"_s);
        QVERIFY(!m_fixture->prompts.progressSteps.isEmpty());
        // Opening the file with the password shows that the package was sealed with it and is
        // whole, and gives access to the payload checked below.
        const Fetched<OpenedVault> opened = openEncryptedVault(package, u"pkg pass"_s);
        QVERIFY2(opened.ok(), qPrintable(opened.why()));
        QCOMPARE(opened.value().header.package_kind, u"PERIOD_CLOSE_DELTA"_s);
        QVERIFY(opened.value().payload.contains("\"target_term\":\"Term 2\""));
    }

    // The counts grow with the school: read on a thread of their own while the window goes on
    // turning, a burst of writes meanwhile counted once more, not once a write, and counted
    // again only while the page is shown.
    void countsOffTheWindowOnceABurst() {
        // Follows one page through five counts and checks the running total after each stage: 2
        // after the burst, 3 after a write from elsewhere, 4 while hidden, 5 once shown again.
        HeldWork counts;
        // The hook holds each read at its start, so the test decides when a count may go on and
        // can do things while one is under way.
        offthewindow::setReadHook([&] { counts.hold(); });
        const auto unhook = qScopeGuard([] { offthewindow::setReadHook({}); });
        BackupAndPeriodPage page;
        const PageParts parts(page);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Held, the count shows no figure.
        QVERIFY2(!parts.statusLabel->text().contains(u"Students"_s), qPrintable(parts.statusLabel->text()));
        // Three writes, each with its own refresh, fall into the time the first count is held.
        for (const QString &admission : {u"ADM-1"_s, u"ADM-2"_s, u"ADM-3"_s}) {
            QVERIFY(m_fixture->addLearner(admission));
            page.refreshBackupPage();
        }
        counts.watchWindow();
        QTRY_COMPARE_WITH_TIMEOUT(parts.statusLabel->text(), expectedStatus(u"Not created yet"_s), 120000);
        QVERIFY(countsShown(page));
        // The first count was already running, and the three refreshes together add one more: 1 +
        // 1 = 2, where a count for each write would give 4.
        QVERIFY2(counts.held() == 2, qPrintable(u"%1 counts for a burst of writes"_s.arg(counts.held())));
        QVERIFY(counts.turnsWhileHeld() >= 2 * HeldWork::kTurnsHeld);

        // Written elsewhere while the page is shown: counted within a few ticks.
        QVERIFY(m_fixture->addLearner(u"ADM-4"_s));
        // No refresh is asked for here. The shown page must notice the write by itself, within 40
        // of its own follow intervals.
        QTRY_COMPARE_WITH_TIMEOUT(parts.statusLabel->text(), expectedStatus(u"Not created yet"_s),
                                  40 * BackupAndPeriodPage::kFollowIntervalMs);
        QCOMPARE(counts.held(), 3);

        // Hidden, what is asked meanwhile waits for the page to be shown again.
        counts.stopWatching();
        // The first refresh starts the fourth count, which is held; the second arrives while it
        // runs and would need a fifth. The page is hidden before the fourth is let go.
        page.refreshBackupPage();
        page.refreshBackupPage();
        page.hide();
        counts.letGo();
        QVERIFY(countsShown(page));
        // The fourth count came to its end but no fifth began, and the page marks itself stale to
        // remember that one is owed.
        QCOMPARE(counts.held(), 4);
        QVERIFY(page.isStale());
        // Let go in advance, so the count that showing the page starts is not left held. The page
        // then makes good the one it owed.
        counts.letGo();
        page.show();
        QTRY_VERIFY_WITH_TIMEOUT(counts.held() == 5 && !page.countsUnderway(), 120000);
    }

    // Packages chosen on the page or handed over from outside: which prompts come, and whether
    // the session moved to the package's Term 2.
    void appliesPackages_data() {
        // Each row says how the package is protected, how it arrives, what the scripted person
        // answers, and which message titles must follow. The password typed is kept apart from the
        // package's own, so the two can differ.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("password"); // the package's
        QTest::addColumn<bool>("handedOver");
        QTest::addColumn<bool>("agree");           // to the question a handed-over package asks
        QTest::addColumn<QString>("typed");        // "<cancel>": the password prompt is cancelled
        QTest::addColumn<QStringList>("messages"); // titles, in order
        QTest::addColumn<bool>("applied");
        const QString applied = u"Period-Closing Package Applied"_s,
                      question = u"Apply Period-Closing Package"_s;
        QTest::newRow("open package, chosen")
            << u"t2.qlaclose"_s << QString() << false << false << QString() << QStringList{applied} << true;
        QTest::newRow("protected, right password")
            << u"t2.qlaclose"_s << u"pw"_s << false << false << u"pw"_s << QStringList{applied} << true;
        // Cancelling the password prompt ends the action without a word, as a cancelled chooser
        // does; the empty password in the next row is a real attempt and gets an error.
        QTest::newRow("protected, prompt cancelled")
            << u"t2.qlaclose"_s << u"pw"_s << false << false << u"<cancel>"_s << QStringList() << false;
        QTest::newRow("protected, empty password") << u"t2.qlaclose"_s << u"pw"_s << false << false
                                                   << QString() << QStringList{u"Package Error"_s} << false;
        QTest::newRow("capital extension")
            << u"T2.QLACLOSE"_s << QString() << false << false << QString() << QStringList{applied} << true;
        QTest::newRow("handed over, agreed") << u"t2.qlaclose"_s << QString() << true << true << QString()
                                             << QStringList{question, applied} << true;
        // The question comes before the password. Declined, a protected package is not asked about
        // further, so the typed password in this row goes unused.
        QTest::newRow("handed over, declined")
            << u"t2.qlaclose"_s << u"pw"_s << true << false << u"pw"_s << QStringList{question} << false;
    }
    void appliesPackages() {
        signInHead(); // nobody signed in writes nothing
        QFETCH(QString, fileName);
        QFETCH(QString, password);
        QFETCH(bool, handedOver);
        QFETCH(bool, agree);
        QFETCH(QString, typed);
        QFETCH(QStringList, messages);
        QFETCH(bool, applied);
        // The name contains markup, to show that the prompt and the question print it as typed. It
        // is set before the export, because the package carries it in its header.
        QVERIFY(dbm()->setSetting(u"school_name"_s, u"Mwangaza <b>Academy</b>"_s));
        const QString package = m_fixture->file(fileName);
        BackupAndPeriodPage page;
        QString error;
        // Exported from the same scratch school it will be applied to. With all three switches off
        // and no learners on the register, the result reports zeros.
        QVERIFY2(dbm()->exportPeriodClosingPackage(
                     package, page.buildPeriodCloseOptions(u"2026"_s, u"Term 2"_s, false, false, false),
                     password, &error),
                 qPrintable(error));
        QSignalSpy changed(&page, &BackupAndPeriodPage::dataRestoredOrChanged);
        QStringList promptLabels;
        // Records what the password prompt looked like as well as answering it. A label that
        // accepts markup or a field that shows its text adds an extra entry, so the comparison
        // with a single expected label fails on either.
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            auto *ask = qobject_cast<QInputDialog *>(dialog);
            if (!ask) return int(QDialog::Rejected);
            promptLabels << ask->labelText();
            for (const QLabel *label : ask->findChildren<QLabel *>())
                if (label->textFormat() != Qt::PlainText) promptLabels << u"markup allowed"_s;
            if (ask->textEchoMode() != QLineEdit::Password) promptLabels << u"echoed"_s;
            if (typed == u"<cancel>"_s) return int(QDialog::Rejected);
            ask->setTextValue(typed);
            return int(QDialog::Accepted);
        };
        m_fixture->prompts.answers.enqueue(agree);
        if (handedOver) {
            QVERIFY(page.runAction(QLatin1String(PageAction::kOpenFile), package));
        } else {
            m_fixture->prompts.fileNames.enqueue(package);
            page.onApplyPeriodClosePackage();
        }

        QStringList titles;
        for (const auto &message : m_fixture->prompts.messages)
            titles << message.title;
        QCOMPARE(titles, messages);
        // The password is asked for when the package has one, and for a package handed over only
        // after a Yes. The row "handed over, declined" has a password and still expects no prompt.
        const bool asked = !password.isEmpty() && (!handedOver || agree);
        QCOMPARE(m_fixture->prompts.dialogTitles, asked ? QStringList{u"Package Password"_s} : QStringList());
        if (asked)
            QCOMPARE(promptLabels,
                     QStringList{u"Enter the password for this Period-Closing Package (Mwangaza "
                                 "<b>Academy</b>):"_s});
        if (handedOver)
            QVERIFY(m_fixture->prompts.messages.first().text.startsWith(
                u"School: Mwangaza <b>Academy</b> (Main Campus)\nSession: Term 2  \u2022  Academic Year 2026\n"_s));
        QCOMPARE(storedSetting(u"current_term"_s), applied ? u"Term 2"_s : u"Term 1"_s);
        QCOMPARE(changed.count(), applied ? 1 : 0);
        // Where no message is expected the index is -1, and value() then gives an empty line
        // instead of failing.
        const QString last = messageLines(m_fixture->prompts).value(messages.size() - 1);
        if (applied) {
            QVERIFY(
                last.startsWith(u"information|Period-Closing Package Applied|Successfully updated school "
                                "session cleanly while keeping all live payments and students.\n\nStudents "
                                "promoted: 0\nGraduated: 0\nNew invoices generated: 0\nSafety backup: "_s));
            // The safety backup is named after the period being left, Term 1 of 2026, not the one
            // the package leads to.
            QVERIFY(last.endsWith(u"/PreClose_2026_Term1.qlabackup"_s));
            const auto session = page.findChild<QLabel *>(u"backupSessionLabel"_s);
            QCOMPARE(session->text(), u"Current School Session: Term 2  \u2022  Academic Year 2026"_s);
        }
        if (messages.contains(u"Package Error"_s))
            QCOMPARE(last, u"warning|Package Error|"_s + kUnlockFailed);
    }

    // A package whose closing would promote learners into a grade with no fee line for its term
    // names that grade with its count before anything changes; No leaves the school as it was,
    // Yes applies it and the result names the grade again.
    void packageNamesGradesWithoutFeeLines_data() {
        QTest::addColumn<bool>("agree");
        QTest::newRow("declined") << false;
        QTest::newRow("agreed") << true;
    }
    void packageNamesGradesWithoutFeeLines() {
        signInHead(); // nobody signed in writes nothing
        QFETCH(bool, agree);
        QVERIFY(m_fixture->addLearner(u"ADM-1"_s, u"Active"_s, u"Grade 5"_s));
        QVERIFY(m_fixture->addLearner(u"ADM-2"_s, u"Active"_s, u"Grade 5"_s));
        const QString package = m_fixture->file(u"t2.qlaclose"_s);
        BackupAndPeriodPage page;
        QString error;
        // The package is exported with promotion on, so the two Grade 5 learners would land in
        // Grade 6 (KPSEA), a grade with no fee line for Term 2 of 2026.
        QVERIFY2(dbm()->exportPeriodClosingPackage(
                     package, page.buildPeriodCloseOptions(u"2026"_s, u"Term 2"_s, true, true, false),
                     QString(), &error),
                 qPrintable(error));
        m_fixture->prompts.answers.enqueue(agree);
        m_fixture->prompts.fileNames.enqueue(package);
        page.onApplyPeriodClosePackage();
        const QStringList said = messageLines(m_fixture->prompts);
        // This package was chosen on the page and has no password, so the question about the fee
        // lines is the first thing shown.
        QCOMPARE(said.value(0),
                 u"question|Apply Period-Closing Package|This package moves the school to Term 2 "
                 "2026.\n\nNo fee lines for Term 2 2026, so these learners will not be invoiced: "
                 "Grade 6 (KPSEA) (2 learners).\n\nApply the package anyway?"_s);
        QCOMPARE(said.size(), agree ? 2 : 1);
        QCOMPARE(storedSetting(u"current_term"_s), agree ? u"Term 2"_s : u"Term 1"_s);
        // After a Yes the last line of the result repeats the grade and its count. After a No
        // there is no PreClose_ file beside the database: the question comes before the safety
        // backup, not after.
        if (agree)
            QVERIFY2(said.value(1).startsWith(u"information|Period-Closing Package Applied|"_s) &&
                         said.value(1).endsWith(
                             u"\nNot invoiced, no fee lines for Term 2 2026: Grade 6 (KPSEA) (2 learners)"_s),
                     qPrintable(said.value(1)));
        else
            QCOMPARE(QDir(QFileInfo(dbm()->databasePath()).absolutePath()).entryList({u"PreClose_*"_s}),
                     QStringList());
    }

    // What is not a period-closing package is refused by name before anything is asked; a backup
    // handed over from outside is only inspected.
    void refusesWhatIsNoPackage_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("handedOver");
        QTest::addColumn<QString>("message");
        const QString invalid = u"warning|Invalid Package|This file is not a valid Tavori Code Quellora "
                                "Period-Closing Package."_s;
        // A proper header with only the kind being wrong, so the refusal rests on package_kind and
        // not on an unreadable file.
        const QByteArray fullBackup = vaultWithHeader(R"({"package_kind":"FULL_BACKUP"})");
        QTest::newRow("backup named as a package") << u"x.qlaclose"_s << fullBackup << false << invalid;
        QTest::newRow("handed over, backup named as a package")
            << u"x.qlaclose"_s << fullBackup << true << invalid;
        QTest::newRow("no vault") << u"x.qlaclose"_s << QByteArray("hello") << true << invalid;
        // An empty message marks the row where nothing is refused: the file is a backup and is
        // taken up for inspection.
        QTest::newRow("backup handed over") << u"x.qlabackup"_s << fullBackup << true << QString();
    }
    void refusesWhatIsNoPackage() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, handedOver);
        QFETCH(QString, message);
        const QString path = m_fixture->file(fileName);
        QVERIFY(writeFileBytes(path, bytes));
        BackupAndPeriodPage page;
        QSignalSpy changed(&page, &BackupAndPeriodPage::dataRestoredOrChanged);
        if (handedOver)
            QVERIFY(page.runAction(QLatin1String(PageAction::kOpenFile), path));
        else
            page.openBackupOrPackageFile(path);
        QCOMPARE(messageLines(m_fixture->prompts), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(m_fixture->prompts.dialogTitles, QStringList());
        QCOMPARE(changed.count(), 0);
        // A backup becomes the selected file; a refused package leaves the selection empty.
        QCOMPARE(page.selectedBackupPath(), message.isEmpty() ? path : QString());
        // An empty path is passed over: the number of messages stays what it was.
        page.openBackupOrPackageFile(QString());
        QCOMPARE(m_fixture->prompts.messages.size(), message.isEmpty() ? 0 : 1);
    }

    // The cards stand in two columns from 920 pixels on and one below, in the order 1, 2, 3, 4.
    void cardColumnsFollowTheWidth_data() {
        // 919 and 920 stand on either side of the change, so a limit moved by a single pixel shows
        // up.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("twoColumns");
        QTest::newRow("919") << 919 << false;
        QTest::newRow("920") << 920 << true;
        QTest::newRow("1366") << 1366 << true;
        QTest::newRow("600") << 600 << false;
    }
    void cardColumnsFollowTheWidth() {
        QFETCH(int, width);
        QFETCH(bool, twoColumns);
        BackupAndPeriodPage page;
        page.resize(width, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // A page whose content needs more room could be made wider than asked, and the row would
        // then test another width than its name says.
        QCOMPARE(page.width(), width);
        // Cards are placed by their "card" property, numbered from 1, so cards[0] is card 1
        // whatever order the search returns them in.
        QList<QFrame *> cards(4);
        for (QFrame *card : page.findChildren<QFrame *>(u"FormSectionCard"_s))
            cards[card->property("card").toInt() - 1] = card;
        // Positions are taken relative to the page, because cards in different columns may have
        // different parents and their own x and y would not compare.
        const auto at = [&](int card) { return cards[card]->mapTo(&page, QPoint(0, 0)); };
        QCOMPARE(at(1).x(), at(0).x());
        QVERIFY(at(1).y() > at(0).y());
        QCOMPARE(at(3).x(), at(2).x());
        QVERIFY(at(3).y() > at(2).y());
        if (twoColumns) {
            // x + width - 1 is the last pixel column of card 1, so card 3 has to begin beyond it
            // and the two columns cannot overlap.
            QVERIFY(at(2).x() > at(0).x() + cards[0]->width() - 1);
            QCOMPARE(at(2).y(), at(0).y());
        } else {
            QCOMPARE(at(2).x(), at(0).x());
            QVERIFY(at(2).y() > at(1).y());
        }
    }

    void looksRightInBothThemes_data() {
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<bool>("sandbox");
        // Two widths, each with and without the sandbox, give four rows; the banner takes room of
        // its own, so the narrow page is tried with it as well.
        for (const int width : {1366, 1024})
            for (const bool sandbox : {false, true})
                QTest::addRow("%d%s", width, sandbox ? " sandbox" : "") << width << sandbox;
    }
    void looksRightInBothThemes() {
        QFETCH(int, screenWidth);
        QFETCH(bool, sandbox);
        QVERIFY(dbm()->setSetting(u"school_name"_s, u"Green Hill Academy"_s));
        const QString backup = m_fixture->file(u"Green_Hill_Academy_Backup_2026_05_14.qlabackup"_s);
        QVERIFY(dbm()->createEncryptedBackup(backup, QString()));
        // Opened before the page is built, so the page finds the sandbox already active and has to
        // show its banner from the start.
        if (sandbox) QVERIFY(dbm()->openConsultantSandbox(backup, QString()));
        BackupAndPeriodPage page;
        page.resize(pageSizeOn(QSize(screenWidth, 768)));
        page.inspectBackupFile(backup);
        const QString name = u"backup-page-%1%2"_s.arg(screenWidth).arg(sandbox ? u"-sandbox"_s : QString());
        QString faults = faultsInBothThemes(&page, name);
        QVERIFY2(faults.isEmpty(), qPrintable(faults));
        // The whole of the page, scrolled out of view or not.
        const auto *scroll = page.findChild<QScrollArea *>(u"backupScroll"_s);
        // The first look covers what fits the window. Drawing the scroll area's inner widget takes
        // in the cards below the edge too.
        faults = faultsInBothThemes(scroll->widget(), name + u"-whole"_s);
        QVERIFY2(faults.isEmpty(), qPrintable(faults));
        // The chosen backup's summary takes the theme's ground, as the card around it does.
        for (const bool dark : {false, true}) {
            dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
            const QImage summary = page.findChild<QLabel *>(u"backupSummaryLabel"_s)->grab().toImage();
            // A point 6 pixels from the right edge and halfway down, where the panel's ground is
            // expected rather than its text.
            const QColor ground = summary.pixelColor(summary.width() - 6, summary.height() / 2);
            // Lightness runs from 0 to 255; below 128 counts as dark and must go with the dark
            // theme, the rest with the light one.
            QVERIFY2((ground.lightness() < 128) == dark, qPrintable(ground.name()));
        }
        // The theme is set on the whole application, so it is put back before the remaining checks
        // and the tests that follow.
        applyLightTheme(qApp);
        // The scroll area never scrolls sideways: content wider than it would be cut off.
        QVERIFY(scroll->widget()->minimumSizeHint().width() <= scroll->viewport()->width());
        for (const QPushButton *button : page.findChildren<QPushButton *>()) {
            // isVisibleTo asks whether the button would show if the page did, which works on a
            // page that is not on screen. It leaves out buttons in a hidden banner, whose geometry
            // means nothing.
            if (!button->isVisibleTo(&page)) continue;
            // Only the right edge is checked against the viewport: a button may lie below the
            // visible part, which scrolling reaches, but not beside it.
            const QRect shown(button->mapTo(scroll->viewport(), QPoint(0, 0)), button->size());
            QVERIFY2(shown.right() < scroll->viewport()->width(), qPrintable(button->text()));
            // A button narrower than its size hint would have its caption cut off.
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
        }
    }
};

} // namespace

// Supplies a main() that creates the QApplication and runs the slots. The test class is declared
// in this source file, so the moc output included below has to follow it.
QTEST_MAIN(TestBackupAndPeriodPage)
#include "tst_backupandperiodpage.moc"
