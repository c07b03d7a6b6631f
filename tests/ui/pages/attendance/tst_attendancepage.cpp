// The attendance page as the main window holds it: its title and tabs, the buttons' looks, the
// registers' headers, reading only the tab on screen, and both tabs drawn with data on a
// laptop's screen in both themes, readable and with no code cut.

#include "AttendanceFixture.h"
#include "core/database/DatabaseManager.h"
#include "core/gatepasses/GatePassRecords.h"
#include "support/ContrastCheck.h"
#include "ui/pages/attendance/AttendancePage.h"
#include "ui/pages/attendance/ClassRegisterTab.h"
#include "ui/pages/attendance/GatePassTab.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Reads the horizontal header through the model, not the view, so the texts come in the model's
// column order and a column hidden in the view would still be listed.
QStringList headers(const QTableView *table) {
    QStringList texts;
    for (int column = 0; column < table->model()->columnCount(); ++column)
        texts << table->model()->headerData(column, Qt::Horizontal).toString();
    return texts;
}

// A school day with marks and passes of every kind, with names and codes as long as a school
// writes them.
bool seedSchool() {
    DatabaseManager *dbm = DatabaseManager::instance();
    // Each tuple is admission number, name, guardian phone. The first learner has the longest name
    // and code, to strain the column widths; the third has no phone, so an empty value is drawn
    // too.
    const QList<std::tuple<QString, QString, QString>> learners = {
        {u"ADM-2026-00042-B"_s, u"Wanjiku Nyambura Achieng-Odhiambo"_s, u"+254712345678"_s},
        {u"ADM-2026-001"_s, u"Amani Wanjiku Njoroge"_s, u"+254712000001"_s},
        {u"ADM-2026-002"_s, u"Brian Kipchumba Rotich"_s, u""_s},
        {u"ADM-2026-003"_s, u"Chebet Nasimiyu Wekesa"_s, u"+254712000003"_s}};
    // Kept in the order of the learners above: a position in this list picks the status and remark
    // below and is what the passes refer to.
    QList<int> ids;
    for (const auto &[admission, name, phone] : learners)
        ids << WelfarePageFixture::addLearner(admission, name, u"Boarding"_s, u"Active"_s, phone);
    const QStringList statuses = {u"Present"_s, u"Late"_s, u"Absent"_s, u"Excused"_s};
    const QStringList remarks = {u"Arrived 07:42 (FINGERPRINT - 100% match)"_s,
                                 u"Arrived 08:15 (+15m late)"_s, u"Sick at home, guardian called"_s,
                                 u"County music festival"_s};
    // Pairs by position: i = 1 gives the second learner "Late" with the 08:15 remark. The id is
    // tested first, so a learner who could not be added (id 0) ends the seeding before a mark is
    // written for them. Both text lists need an entry for each learner, since at() does not allow
    // an index past the end.
    for (int i = 0; i < ids.size(); ++i)
        if (!ids.at(i) || !dbm->saveAttendanceMark(ids.at(i), u"2026-03-02"_s, statuses.at(i), remarks.at(i)))
            return false;
    // One learner nobody has taken yet today.
    if (!WelfarePageFixture::addLearner(u"ADM-2026-004"_s, u"Daudi Kiprono Kosgei"_s, u"Boarding"_s,
                                        u"Active"_s, u"+254712000004"_s))
        return false;
    // The leading number is a position in ids, not a database id: 0 is the learner with the
    // longest name. The fourth learner gets no pass.
    const QList<std::tuple<int, QString, QString, QString>> passes = {
        {0, u"Medical / Hospital"_s, u"Dental appointment at Sub-County Hospital"_s, u"ACTIVE"_s},
        {1, u"Family Emergency / Bereavement"_s, u"Grandmother's burial in Kakamega"_s, u"RETURNED"_s},
        {2, u"Fee Follow-up"_s, u"Sent home for fee balance"_s, u"OVERDUE"_s}};
    for (const auto &[learner, type, reason, status] : passes) {
        // Read back from the database, so the pass carries the grade, stream and phone as stored
        // instead of repeating them here.
        const StudentRecord s = dbm->fetchStudentById(ids.at(learner));
        GatePassRecord pass;
        pass.student_id = s.id;
        pass.admission_no = s.admission_no;
        pass.student_name = s.full_name;
        pass.grade_level = s.grade_level;
        pass.stream = s.stream;
        pass.pass_type = type;
        pass.reason = reason;
        pass.authorized_by = u"Dr. Jane Njeri Karanja"_s;
        pass.accompanied_by = u"Mary Wanjiku (Mother)"_s;
        pass.departure_time = u"2026-03-02 08:30"_s;
        pass.expected_return_time = u"2026-03-02 16:00"_s;
        // Only the returned pass has a return time, 20 minutes before the expected one; the other
        // two leave it null.
        pass.actual_return_time = status == u"RETURNED"_s ? u"2026-03-02 15:40"_s : QString();
        pass.status = status;
        pass.guardian_phone = s.guardian_phone;
        if (!dbm->saveGatePass(pass)) return false;
    }
    return true;
}

} // namespace

// Each case builds its own page, and those that need data call seedSchool() first and stop if it
// fails.
class AttendancePageTest : public PageTest<AttendanceFixture> {
    Q_OBJECT

private slots:
    void frame() {
        AttendancePage page;
        QCOMPARE(page.findChild<QLabel *>(u"attendanceTitle"_s)->text(),
                 u"Student Attendance & Boarding Gate Pass Management"_s);
        QCOMPARE(page.tabWidget()->count(), 2);
        // "&&" is how Qt writes a literal ampersand in a tab's text; a single one would mark a
        // shortcut letter. tabText() returns the text as it was set, both characters included.
        QCOMPARE(page.tabWidget()->tabText(0), u"📅 Daily Class Register && Biometrics"_s);
        QCOMPARE(page.tabWidget()->tabText(1), u"🚪 Boarding Gate Pass && Exeat Center"_s);
        // Pairs each button's text with the class expected of it, an empty string where none is
        // named; the result lists what differs, so an empty list passes. The sync button is
        // checked by its object name just below.
        QCOMPARE(
            buttonClassMismatches(&page, {{glyphText(0xF577, u"Sync Biometric Gate"_s), QString()},
                                          {glyphText(0xF058, u"Mark All Present"_s), u"SecondaryButton"_s},
                                          {u"Save Register"_s, u"SuccessButton"_s},
                                          {u"+ Issue Gate Pass / Exeat"_s, QString()},
                                          {u"✅ Check-In Return"_s, QString()},
                                          {u"🖨️ Print Exeat Slip"_s, u"SecondaryButton"_s},
                                          {u"Delete"_s, u"DangerButton"_s}}),
            QStringList());
        QCOMPARE(buttonWithText(&page, glyphText(0xF577, u"Sync Biometric Gate"_s))->objectName(),
                 u"PrimaryButton"_s);
        // The parentheses around the expected list keep the commas in its braces from being taken
        // as separate arguments of the macro.
        QCOMPARE(headers(page.registerTab()->registerTable()),
                 (QStringList{u"Admission No"_s, u"Learner Full Name"_s, u"Grade Level"_s,
                              u"Attendance Status"_s, u"Remarks / Check-in Log"_s}));
        QCOMPARE(headers(page.gatePassTab()->passTable()),
                 (QStringList{u"Pass ID"_s, u"Learner Name"_s, u"Adm No"_s, u"Grade & Stream"_s,
                              u"Pass Type"_s, u"Reason / Destination"_s, u"Authorized By"_s, u"Departure"_s,
                              u"Expected Return"_s, u"Actual Return"_s, u"Status"_s}));
        QCOMPARE(page.gatePassTab()->statusFilter()->count(), 3);
        QCOMPARE(page.registerTab()->registerDate()->date(), kAttendanceNow.date());
    }

    // The window's refresh reads the tab on screen; the other reads when it is chosen.
    void readsTheTabOnScreen() {
        QVERIFY(seedSchool());
        AttendancePage page(nullptr, Page::FirstRead::WhenShown);
        page.resize(kLaptopPage);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.refreshRegister();
        // Four marked learners and the one not taken yet, who has a row as well.
        QCOMPARE(page.registerTab()->registerRows().size(), 5);
        // Must be checked before the tab is chosen, because choosing it reads the passes and
        // clears the stale state.
        QVERIFY(page.gatePassTab()->isStale());
        QCOMPARE(page.gatePassTab()->passes().size(), 0);
        page.selectTab(1);
        // No refresh is called in between: selectTab() alone has to bring in the three seeded
        // passes, before any further events are processed.
        QCOMPARE(page.gatePassTab()->passes().size(), 3);
        QVERIFY(!page.gatePassTab()->isStale());
    }

    void screens() {
        QVERIFY(seedSchool());
        AttendancePage page;
        page.resize(kLaptopPage);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Two themes by two tabs make four rounds on the same page, so switching the theme of a
        // page already on screen is covered too.
        for (const bool dark : {false, true}) {
            dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
            for (int tab = 0; tab < 2; ++tab) {
                // Chosen before the refresh, which reads only the tab on screen.
                page.selectTab(tab);
                // Read under the theme, so painted cells take its colours.
                page.refreshRegister();
                // Lets pending layout and paint work finish, so the checks and the picture see the
                // new theme and rows.
                QApplication::processEvents();
                const QList<ContrastFault> faults = contrastFaults(&page);
                QVERIFY2(faults.isEmpty(), qPrintable(describe(faults)));
                QCOMPARE(cutCodes(&page), QStringList());
                // Tabs are numbered from 1 in the picture's name: the first round gives
                // "attendance-tab1-light", the last "attendance-tab2-dark".
                QVERIFY(keepPicture(page.grab().toImage(), u"attendance-tab%1-%2"_s.arg(tab + 1).arg(
                                                               dark ? u"dark"_s : u"light"_s)));
            }
        }
        // The theme belongs to the whole application, not to this page, so it is set back once the
        // dark round is done.
        applyLightTheme(qApp);
    }
};

// Supplies main(), which creates the application object and runs the private slots in the order
// they are declared. The .moc include after it is needed because a class with Q_OBJECT is defined
// in this .cpp.
QTEST_MAIN(AttendancePageTest)
#include "tst_attendancepage.moc"
