// The daily class register offscreen: what a reload shows (the summary, the statuses offered,
// the grade list), saving what was chosen and nothing else, reloads that discard choices, the
// teacher's scope, a save the database refuses, and the attendance terminal's sync against a
// fake terminal on loopback.

#include "AttendanceFixture.h"
#include "core/attendance/AttendanceRecords.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SqliteHandle.h"
#include "core/devices/DeviceRecords.h"
#include "devices/FakeTerminal.h"
#include "devices/biometrics/BiometricDeviceManager.h"
#include "support/DeskSwitch.h"
#include "support/EngineSentence.h"
#include "ui/pages/attendance/AttendancePage.h"
#include "ui/pages/attendance/ClassRegisterModel.h"
#include "ui/pages/attendance/ClassRegisterTab.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

const QString kToday = u"2026-03-02"_s;

bool addClass(const QString &grade, const QString &stream = u"North"_s) {
    return exec(DatabaseManager::instance()->database(),
                u"INSERT INTO classes_and_streams (grade_level, stream_name, created_at) VALUES ('%1', '%2', "
                "'2026-01-05')"_s.arg(grade, stream));
}

// A mark as the file may hold it: written as earlier versions could, in any case or with a
// text the register's writers no longer take.
bool mark(int learner, const QString &status, const QString &remarks = QString(),
          const QString &date = kToday) {
    QSqlQuery stored(DatabaseManager::instance()->database());
    stored.prepare(u"INSERT INTO attendance (student_id, att_date, status, remarks) VALUES (?, ?, ?, ?) "
                   "ON CONFLICT(student_id, att_date) DO UPDATE SET status = excluded.status, "
                   "remarks = excluded.remarks"_s);
    stored.addBindValue(learner);
    stored.addBindValue(date);
    stored.addBindValue(status);
    stored.addBindValue(remarks.isNull() ? u""_s : remarks);
    return stored.exec();
}

// Each row as the register shows it: "admission|name|grade|status|remarks".
QStringList shownRows(const ClassRegisterTab &tab) {
    QStringList rows;
    const QAbstractItemModel *model = tab.registerTable()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        rows << cells.join(u'|');
    }
    return rows;
}

QStringList shownStatuses(const ClassRegisterTab &tab) {
    QStringList statuses;
    for (int row = 0; row < tab.registerModel()->rowCount(); ++row)
        statuses << tab.registerModel()->index(row, ClassRegisterModel::StatusColumn).data().toString();
    return statuses;
}

// Chooses in a cell through the editor the register opens there, as a person would.
template <typename Editor> Editor *openEditor(ClassRegisterTab &tab, int row, int column) {
    QTableView *view = tab.registerTable();
    const QModelIndex index = view->model()->index(row, column);
    // Becoming current opens the editor; edit() covers a cell that was current already.
    view->setCurrentIndex(index);
    if (!view->indexWidget(index)) view->edit(index);
    return qobject_cast<Editor *>(view->indexWidget(index));
}

void chooseStatus(ClassRegisterTab &tab, int row, const QString &status) {
    auto *combo = openEditor<QComboBox>(tab, row, ClassRegisterModel::StatusColumn);
    QVERIFY(combo);
    QCOMPARE(combo->count(), 4);
    combo->setCurrentIndex(combo->findText(status));
}

void typeRemarks(ClassRegisterTab &tab, int row, const QString &remarks) {
    auto *line = openEditor<QLineEdit>(tab, row, ClassRegisterModel::RemarksColumn);
    QVERIFY(line);
    line->selectAll();
    QTest::keyClicks(line, remarks);
}

void clickButton(QWidget *parent, const QString &text) {
    QAbstractButton *button = buttonWithText(parent, text);
    QVERIFY2(button, qPrintable(text));
    button->click();
}

QString syncText() {
    return glyphText(0xF577, u"Sync Biometric Gate"_s);
}

QStringList messages(const ScriptedPrompts &prompts) {
    QStringList shown;
    for (const ScriptedPrompts::Message &m : prompts.messages)
        shown << m.kind + u'|' + m.title + u'|' + m.text;
    return shown;
}

// A terminal that answers the handshake and serves its log in one reply, as the text lines the
// simulated terminal keeps.
FakeTerminal *textTerminal(const QByteArray &log) {
    return new FakeTerminal([log](const TerminalRequest &r) -> QList<QByteArray> {
        if (r.command == 13) return {reply(2000, 7, r, log)};
        return {reply(2000, 7, r)};
    });
}

bool pointSyncAt(quint16 port) {
    DatabaseManager *dbm = DatabaseManager::instance();
    return dbm->setSetting(u"biometric_terminal_host"_s, u"127.0.0.1"_s) &&
           dbm->setSetting(u"biometric_terminal_port"_s, QString::number(port));
}

} // namespace

class ClassRegisterTest : public PageTest<AttendanceFixture> {
    Q_OBJECT

private slots:
    // stored: one learner a status ("-" unmarked); the summary counts the statuses as stored,
    // exactly "Present" and "Late" only; the register offers one of the four, "Present" for any
    // other text.
    void summaryAndStatusesShown_data() {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("shown");
        QStringList thirty;
        for (int i = 0; i < 30; ++i)
            thirty << (i % 10 == 9 ? u"Absent"_s : i % 2 ? u"Late"_s : u"Present"_s);
        QStringList thirtyShown = thirty;
        QTest::newRow("27 of 30") << thirty << u"Present/Late: 27 / 30 (90.0%)"_s << thirtyShown;
        QTest::newRow("empty register") << QStringList() << u"Present/Late: 0 / 0"_s << QStringList();
        QTest::newRow("nobody marked yet")
            << QStringList{u"-"_s, u"-"_s} << u"Present/Late: 0 / 0, 2 not yet taken"_s
            << QStringList{u"not yet taken"_s, u"not yet taken"_s};
        QTest::newRow("one of three taken")
            << QStringList{u"Absent"_s, u"-"_s, u"-"_s} << u"Present/Late: 0 / 1 (0.0%), 2 not yet taken"_s
            << QStringList{u"Absent"_s, u"not yet taken"_s, u"not yet taken"_s};
        QTest::newRow("texts that are none of the four")
            << QStringList{u"present"_s, u"On leave"_s, u"Late"_s, u"Excused"_s}
            << u"Present/Late: 1 / 4 (25.0%)"_s
            << QStringList{u"Present"_s, u"Present"_s, u"Late"_s, u"Excused"_s};
        QTest::newRow("two of three")
            << QStringList{u"Absent"_s, u"Present"_s, u"Late"_s} << u"Present/Late: 2 / 3 (66.7%)"_s
            << QStringList{u"Absent"_s, u"Present"_s, u"Late"_s};
    }
    void summaryAndStatusesShown() {
        QFETCH(QStringList, stored);
        QFETCH(QString, summary);
        QFETCH(QStringList, shown);
        for (int i = 0; i < stored.size(); ++i) {
            const int learner = addLearner(u"ADM-%1"_s.arg(i + 1, 3, 10, QLatin1Char('0')),
                                           u"Learner %1"_s.arg(i + 1), u"Grade 5"_s);
            QVERIFY(learner > 0);
            if (stored.at(i) != u"-"_s) QVERIFY(mark(learner, stored.at(i), u"r%1"_s.arg(i)));
        }
        // A learner who left is not on the register.
        QVERIFY(addLearner(u"ADM-999"_s, u"Gone Learner"_s, u"Grade 5"_s, u"North"_s, u"Transferred"_s) > 0);
        ClassRegisterTab tab;
        tab.refresh();
        QCOMPARE(tab.summary()->text(), summary);
        QCOMPARE(shownStatuses(tab), shown);
        QCOMPARE(tab.registerTable()->model()->rowCount(), tab.registerRows().size());
        QCOMPARE(tab.registerRows().size(), stored.size());
        // Choosing changes the summary only once saved and read again.
        if (!stored.isEmpty()) {
            tab.onMarkAllPresent();
            QCOMPARE(tab.summary()->text(), summary);
            QCOMPARE(shownStatuses(tab), QStringList(stored.size(), u"Present"_s));
        }
    }

    // The register of one grade on one date is saved as chosen: the first status kept as shown
    // ("present" in lower case goes back as "Present"), remarks exactly as typed, blanks and all;
    // another grade's marks and another date's stay as they were.
    void savedAsChosen() {
        QVERIFY(addClass(u"Grade 5"_s) && addClass(u"Grade 6"_s));
        const int a1 = addLearner(u"A-1"_s, u"Abebe Otieno"_s, u"Grade 5"_s);
        const int a2 = addLearner(u"A-2"_s, u"Baraka Njoroge"_s, u"Grade 5"_s);
        const int a3 = addLearner(u"A-3"_s, u"Chebet Kirui"_s, u"Grade 5"_s);
        const int b1 = addLearner(u"B-1"_s, u"Dalia Mwangi"_s, u"Grade 6"_s);
        QVERIFY(mark(a1, u"present"_s) && mark(a2, u"Late"_s, u"  bus late  "_s) &&
                mark(b1, u"Absent"_s, u"sick"_s));
        QVERIFY(mark(a3, u"Absent"_s, u"yesterday"_s, u"2026-02-27"_s));

        ClassRegisterTab tab;
        tab.refresh();
        tab.gradeFilter()->setCurrentText(u"Grade 5"_s);
        QCOMPARE(shownRows(tab), (QStringList{u"A-1|Abebe Otieno|Grade 5|Present|"_s,
                                              u"A-2|Baraka Njoroge|Grade 5|Late|  bus late  "_s,
                                              u"A-3|Chebet Kirui|Grade 5|not yet taken|"_s}));
        QCOMPARE(tab.summary()->text(), u"Present/Late: 1 / 2 (50.0%), 1 not yet taken"_s);
        typeRemarks(tab, 1, u"  Parent called "_s);
        chooseStatus(tab, 1, u"Absent"_s);
        chooseStatus(tab, 2, u"Excused"_s);
        clickButton(&tab, u"Save Register"_s);

        QCOMPARE(messages(m_fixture->prompts),
                 QStringList{u"information|Attendance Saved|Saved attendance register for 3 learners."_s});
        QCOMPARE(m_fixture->storedMarks(kToday),
                 (QStringList{u"A-1|Present|"_s, u"A-2|Absent|  Parent called "_s, u"A-3|Excused|"_s,
                              u"B-1|Absent|sick"_s}));
        QCOMPARE(m_fixture->storedMarks(u"2026-02-27"_s), QStringList{u"A-3|Absent|yesterday"_s});
        QCOMPARE(lastAuditDetails(u"ATTENDANCE_SAVE"_s), u"Saved attendance for 3 learners"_s);
        // Read again after the save: the summary counts what is stored now.
        QCOMPARE(tab.summary()->text(), u"Present/Late: 1 / 3 (33.3%)"_s);
        QCOMPARE(tab.gradeFilter()->currentText(), u"Grade 5"_s);
    }

    // A register that could not be read shows no count and cannot be saved as a register of
    // nobody; the next read that succeeds shows the class again.
    void unreadRegisterHasNoCount() {
        QVERIFY(addLearner(u"A-1"_s, u"Abebe Otieno"_s, u"Grade 5"_s) > 0);
        ClassRegisterTab tab;
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE attendance RENAME TO away"_s));
        tab.refresh();
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE away RENAME TO attendance"_s));
        QCOMPARE(tab.summary()->text(), u"The register could not be read. Please try again."_s);
        QCOMPARE(tab.summary()->toolTip(), sentenceForEngineWords(u"no such table: away"_s));
        QAbstractButton *save = nullptr;
        for (QAbstractButton *button : tab.findChildren<QAbstractButton *>())
            if (button->text() == u"Save Register"_s) save = button;
        QVERIFY(save);
        QVERIFY(!save->isEnabled());
        tab.refresh();
        QCOMPARE(tab.summary()->text(), u"Present/Late: 0 / 0, 1 not yet taken"_s);
        QVERIFY(save->isEnabled());
    }

    // A grade without learners: an empty table whose save still succeeds and is audited.
    void emptyRegisterSaves() {
        QVERIFY(addClass(u"Grade 9"_s));
        QVERIFY(addLearner(u"A-1"_s, u"Abebe Otieno"_s, u"Grade 5"_s) > 0);
        ClassRegisterTab tab;
        tab.refresh();
        tab.gradeFilter()->setCurrentText(u"Grade 9"_s);
        QCOMPARE(tab.registerTable()->model()->rowCount(), 0);
        QCOMPARE(tab.summary()->text(), u"Present/Late: 0 / 0"_s);
        clickButton(&tab, u"Save Register"_s);
        QCOMPARE(messages(m_fixture->prompts),
                 QStringList{u"information|Attendance Saved|Saved attendance register for 0 learners."_s});
        QCOMPARE(lastAuditDetails(u"ATTENDANCE_SAVE"_s), u"Saved attendance for 0 learners"_s);
        QCOMPARE(m_fixture->storedMarks(kToday), QStringList());
    }

    // Whatever reads the register again throws the unsaved choices away and saves nothing.
    void reloadsDiscardChoices_data() {
        QTest::addColumn<QString>("trigger");
        QTest::newRow("another date and back") << u"date"_s;
        QTest::newRow("another grade and back") << u"grade"_s;
        QTest::newRow("a punch processed") << u"punch"_s;
        QTest::newRow("the window shows the page") << u"page"_s;
    }
    void reloadsDiscardChoices() {
        QFETCH(QString, trigger);
        QVERIFY(addClass(u"Grade 5"_s) && addClass(u"Grade 6"_s));
        const int a1 = addLearner(u"A-1"_s, u"Abebe Otieno"_s, u"Grade 5"_s);
        QVERIFY(mark(a1, u"Absent"_s, u"fever"_s));
        AttendancePage page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        ClassRegisterTab &tab = *page.registerTab();
        tab.gradeFilter()->setCurrentText(u"Grade 5"_s);
        QCOMPARE(shownStatuses(tab), QStringList{u"Absent"_s});
        tab.onMarkAllPresent();
        typeRemarks(tab, 0, u"typed"_s);
        QCOMPARE(shownRows(tab), QStringList{u"A-1|Abebe Otieno|Grade 5|Present|typed"_s});

        if (trigger == u"date"_s) {
            tab.registerDate()->setDate(QDate(2026, 3, 3));
            QCOMPARE(shownStatuses(tab), QStringList{u"not yet taken"_s});
            tab.registerDate()->setDate(QDate(2026, 3, 2));
        } else if (trigger == u"grade"_s) {
            tab.gradeFilter()->setCurrentText(u"Grade 6"_s);
            QCOMPARE(shownStatuses(tab), QStringList());
            tab.gradeFilter()->setCurrentText(u"Grade 5"_s);
        } else if (trigger == u"punch"_s) {
            emit BiometricDeviceManager::instance()->punchProcessed(BiometricPunchLogRecord());
        } else {
            page.refreshRegister();
        }
        QTRY_COMPARE(shownRows(tab), QStringList{u"A-1|Abebe Otieno|Grade 5|Absent|fever"_s});
        QCOMPARE(m_fixture->storedMarks(kToday), QStringList{u"A-1|Absent|fever"_s});
        QCOMPARE(auditCount(u"ATTENDANCE_SAVE"_s), 0);
    }

    // A burst of punches (a terminal sync) reads the register on screen once, after the burst,
    // and one out of sight not at all until it is shown.
    void aBurstOfPunchesReadsOnce() {
        QVERIFY(addLearner(u"A-1"_s, u"Abebe Otieno"_s, u"Grade 5"_s) > 0);
        AttendancePage page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const auto burst = [] {
            for (int i = 0; i < 50; ++i)
                emit BiometricDeviceManager::instance()->punchProcessed(BiometricPunchLogRecord());
        };
        const SqliteStatementCounter counter(m_fixture->db());
        burst();
        QCOMPARE(counter.statements(), 0);
        QTest::qWait(50);
        // The grade list and the register.
        QCOMPARE(counter.statements(), 2);
        page.selectTab(1);
        const int shown = counter.statements();
        burst();
        QTest::qWait(50);
        QCOMPARE(counter.statements(), shown);
        QVERIFY(page.registerTab()->isStale());
        page.selectTab(0);
        QCOMPARE(counter.statements(), shown + 2);
    }

    // The grade stays chosen across reads while a class or a learner holds it; once gone, "All
    // Grades" lists every active learner. With no class and no learner on record no grade is
    // offered: the curriculum's own names are no grades of the school.
    void vanishedGradeFallsBack() {
        ClassRegisterTab tab;
        tab.refresh();
        QCOMPARE(comboTexts(tab.gradeFilter()), QStringList{u"All Grades"_s});

        QVERIFY(addClass(u"Grade 5"_s) && addClass(u"Grade 6"_s) && addClass(u"Grade 6"_s, u"South"_s));
        QVERIFY(addLearner(u"A-1"_s, u"Abebe Otieno"_s, u"Grade 5"_s) > 0);
        QVERIFY(addLearner(u"B-1"_s, u"Dalia Mwangi"_s, u"Grade 6"_s) > 0);
        tab.refresh();
        QCOMPARE(comboTexts(tab.gradeFilter()), (QStringList{u"All Grades"_s, u"Grade 5"_s, u"Grade 6"_s}));
        tab.gradeFilter()->setCurrentText(u"Grade 6"_s);
        tab.refresh();
        QCOMPARE(tab.gradeFilter()->currentText(), u"Grade 6"_s);
        QCOMPARE(tab.registerRows().size(), 1);

        QVERIFY(exec(m_fixture->db(), u"DELETE FROM classes_and_streams WHERE grade_level = 'Grade 6'"_s));
        QVERIFY(exec(m_fixture->db(),
                     u"UPDATE students SET grade_level = 'Grade 5' WHERE admission_no = 'B-1'"_s));
        const SqliteStatementCounter counter(m_fixture->db());
        tab.refresh();
        QCOMPARE(tab.gradeFilter()->currentText(), u"All Grades"_s);
        QCOMPARE(comboTexts(tab.gradeFilter()), (QStringList{u"All Grades"_s, u"Grade 5"_s}));
        QCOMPARE(shownStatuses(tab).size(), 2);
        QCOMPARE(tab.summary()->text(), u"Present/Late: 0 / 0, 2 not yet taken"_s);
        // Rebuilding the list does not read the register a second time.
        QCOMPARE(counter.statements(), 2);
    }

    // A teacher sees and marks only the learners of the classes they teach (the homeroom's
    // stream and the grades of their lessons); a teacher bound to no staff row sees and saves
    // nobody; principal and administrator see the whole grade.
    void teacherScope_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QStringList>("shown");
        const QStringList everyone = {u"G5N-1"_s, u"G5N-2"_s, u"G5S-1"_s, u"G6E-1"_s, u"G7N-1"_s};
        QTest::newRow("principal") << u"Principal"_s << u"wkamau"_s << everyone;
        QTest::newRow("administrator") << u"System Administrator"_s << u"admin"_s << everyone;
        QTest::newRow("teacher") << u"Teacher"_s << u"jachieng"_s
                                 << QStringList{u"G5N-1"_s, u"G5N-2"_s, u"G6E-1"_s};
        QTest::newRow("teacher in lower case")
            << u"teacher"_s << u"jachieng"_s << QStringList{u"G5N-1"_s, u"G5N-2"_s, u"G6E-1"_s};
        QTest::newRow("teacher bound to nobody") << u"Teacher"_s << u"ghost"_s << QStringList();
    }
    void teacherScope() {
        QFETCH(QString, role);
        QFETCH(QString, username);
        QFETCH(QStringList, shown);
        const int teacher = addStaff(u"TSC-1"_s, u"Janet Achieng"_s, u"jachieng"_s, u"Grade 5 (North)"_s);
        QVERIFY(teacher > 0);
        QVERIFY(addLesson(u"Grade 6"_s, u"Monday"_s, u"08:00 - 08:40"_s, u"Mathematics"_s, teacher));
        QList<int> learners;
        for (const auto &[adm, grade, stream] : {std::tuple{u"G5N-1"_s, u"Grade 5"_s, u"North"_s},
                                                 {u"G5N-2"_s, u"Grade 5"_s, u"North"_s},
                                                 {u"G5S-1"_s, u"Grade 5"_s, u"South"_s},
                                                 {u"G6E-1"_s, u"Grade 6"_s, u"East"_s},
                                                 {u"G7N-1"_s, u"Grade 7"_s, u"North"_s}})
            learners << addLearner(adm, u"Learner "_s + adm, grade, stream);
        for (int learner : learners)
            QVERIFY(mark(learner, u"Absent"_s, u"stored"_s));
        AttendanceFixture::signIn(role, username, u"Someone"_s);

        ClassRegisterTab tab;
        tab.refresh();
        QStringList admissions;
        for (const AttendanceRecord &row : tab.registerRows())
            admissions << row.admission_no;
        QCOMPARE(admissions, shown);
        tab.onMarkAllPresent();
        clickButton(&tab, u"Save Register"_s);
        QCOMPARE(messages(m_fixture->prompts),
                 QStringList{u"information|Attendance Saved|Saved attendance register for %1 learners."_s.arg(
                     shown.size())});
        QStringList stored;
        for (const QString &adm : {u"G5N-1"_s, u"G5N-2"_s, u"G5S-1"_s, u"G6E-1"_s, u"G7N-1"_s})
            stored << adm + (shown.contains(adm) ? u"|Present|stored"_s : u"|Absent|stored"_s);
        QCOMPARE(m_fixture->storedMarks(kToday), stored);
    }

    // "All Grades" on a day one class was taken: the learners of the class nobody took read
    // "not yet taken", the summary counts only what is stored, and a save stores only what the
    // register shows, saying how many were left unmarked.
    void untakenLearnersAreNotCounted() {
        QVERIFY(addClass(u"Grade 5"_s) && addClass(u"Grade 6"_s));
        const int a1 = addLearner(u"A-1"_s, u"Abebe Otieno"_s, u"Grade 5"_s);
        const int a2 = addLearner(u"A-2"_s, u"Baraka Njoroge"_s, u"Grade 5"_s);
        QVERIFY(addLearner(u"B-1"_s, u"Dalia Mwangi"_s, u"Grade 6"_s) > 0);
        QVERIFY(mark(a1, u"Present"_s) && mark(a2, u"Absent"_s));
        ClassRegisterTab tab;
        tab.refresh();
        QCOMPARE(tab.gradeFilter()->currentText(), u"All Grades"_s);
        QCOMPARE(shownStatuses(tab), (QStringList{u"Present"_s, u"Absent"_s, u"not yet taken"_s}));
        QCOMPARE(tab.summary()->text(), u"Present/Late: 1 / 2 (50.0%), 1 not yet taken"_s);
        clickButton(&tab, u"Save Register"_s);
        QCOMPARE(messages(m_fixture->prompts),
                 QStringList{u"information|Attendance Saved|Saved attendance register for 2 learners.\n\n1 "
                             "learner(s) not yet taken were left unmarked."_s});
        QCOMPARE(m_fixture->storedMarks(kToday), (QStringList{u"A-1|Present|"_s, u"A-2|Absent|"_s}));
        QCOMPARE(tab.summary()->text(), u"Present/Late: 1 / 2 (50.0%), 1 not yet taken"_s);
    }

    // A save the database refuses (another program holds the write lock) says why in the
    // driver's words, stores no mark, and leaves the choices on screen to be saved later.
    void refusedSaveKeepsChoices() {
        const int a1 = addLearner(u"A-1"_s, u"Abebe Otieno"_s, u"Grade 5"_s);
        QVERIFY(addLearner(u"A-2"_s, u"Baraka Njoroge"_s, u"Grade 5"_s) > 0);
        QVERIFY(mark(a1, u"Late"_s, u"bus"_s));
        ClassRegisterTab tab;
        tab.refresh();
        chooseStatus(tab, 0, u"Absent"_s);
        typeRemarks(tab, 1, u"left early"_s);
        chooseStatus(tab, 1, u"Present"_s);
        auto lock = m_fixture->holdWriteLock();
        QVERIFY(lock->ok());
        clickButton(&tab, u"Save Register"_s);
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.at(0).kind, u"critical"_s);
        QCOMPARE(m_fixture->prompts.messages.at(0).title, u"Error"_s);
        QVERIFY2(m_fixture->prompts.messages.at(0).text.contains(lock->shownReason()),
                 qPrintable(m_fixture->prompts.messages.at(0).text));
        QVERIFY(lock->lift());
        QCOMPARE(m_fixture->storedMarks(kToday), QStringList{u"A-1|Late|bus"_s});
        QCOMPARE(auditCount(u"ATTENDANCE_SAVE"_s), 0);
        QCOMPARE(shownRows(tab), (QStringList{u"A-1|Abebe Otieno|Grade 5|Absent|bus"_s,
                                              u"A-2|Baraka Njoroge|Grade 5|Present|left early"_s}));

        clickButton(&tab, u"Save Register"_s);
        QCOMPARE(m_fixture->storedMarks(kToday),
                 (QStringList{u"A-1|Absent|bus"_s, u"A-2|Present|left early"_s}));
    }

    // The register is saved for the date typed into its box, whole, or not at all: a day after
    // today is refused with a sentence, as is text that is no date, and nothing is stored. A plain
    // date box saved "2026-12-15" typed as 2027-12-15 and "2027-12-16" as 2027-12-12.
    void typedDateIsTheDateSaved_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("an earlier day") << u"2026-02-27"_s << QString() << QString();
        QTest::newRow("today") << u"2026-03-02"_s << QString() << QString();
        QTest::newRow("tomorrow")
            << u"2026-03-03"_s << u"Register Not Saved"_s
            << u"Attendance cannot be recorded for 2026-03-03: that day has not come yet "
               "(today is 2026-03-02)."_s;
        QTest::newRow("a year ahead")
            << u"2027-03-02"_s << u"Register Not Saved"_s
            << u"Attendance cannot be recorded for 2027-03-02: that day has not come "
               "yet (today is 2026-03-02)."_s;
        QTest::newRow("no such day")
            << u"2026-02-30"_s << u"Date Not Accepted"_s
            << u"Register Date takes a date written YYYY-MM-DD, as in 2026-03-02: "
               "\"2026-02-30\" is no such date: February 2026 has no day 30. Nothing "
               "was saved."_s;
    }
    void typedDateIsTheDateSaved() {
        QFETCH(QString, typed);
        QFETCH(QString, title);
        QFETCH(QString, refusal);
        QVERIFY(addLearner(u"A-1"_s, u"Abebe Otieno"_s, u"Grade 5"_s) > 0);
        ClassRegisterTab tab;
        tab.show();
        QVERIFY(QTest::qWaitForWindowActive(&tab));
        tab.refresh();
        tab.registerDate()->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(tab.registerDate(), typed);
        QTest::keyClick(tab.registerDate(), Qt::Key_Tab);
        clickButton(&tab, glyphText(0xF058, u"Mark All Present"_s));
        clickButton(&tab, u"Save Register"_s);
        const QStringList stored = queryRows(m_fixture->db(), u"SELECT att_date, status FROM attendance"_s);
        if (refusal.isEmpty()) {
            QCOMPARE(
                messages(m_fixture->prompts),
                QStringList{u"information|Attendance Saved|Saved attendance register for 1 learners."_s});
            QCOMPARE(stored, QStringList{typed + u"|Present"_s});
            return;
        }
        QCOMPARE(messages(m_fixture->prompts), QStringList{u"warning|"_s + title + u"|"_s + refusal});
        QCOMPARE(stored, QStringList());
        QCOMPARE(auditCount(u"ATTENDANCE_SAVE"_s), 0);
    }

    // Another user signed in at the desk while the terminal was waited for: what the sync says is
    // not shown to them.
    void terminalSyncAnsweredAfterTheSessionEnded() {
        QVERIFY(addLearner(u"ADM-001"_s, u"Abebe Otieno"_s, u"Grade 5"_s) > 0);
        ClassRegisterTab tab;
        tab.refresh();
        const std::unique_ptr<FakeTerminal> terminal(textTerminal("ADM-001|FINGERPRINT|2026-03-02T07:40:00"));
        QVERIFY(pointSyncAt(terminal->port()));
        QAbstractButton *sync = buttonWithText(&tab, syncText());
        QVERIFY(sync);
        const DeskSwitchDuringWait desk([sync] { return !sync->isEnabled(); });
        sync->click();
        QVERIFY(desk.switchedDuringTheWait());
        QCOMPARE(messages(m_fixture->prompts), QStringList());
    }

    // A sync reads the register again and shows the service's text unchanged, success or not; a
    // second sync of the same log adds nothing; a terminal that drops the connection part-way
    // leaves no attendance behind, and the register is read again all the same.
    void terminalSync() {
        const int a1 = addLearner(u"ADM-001"_s, u"Abebe Otieno"_s, u"Grade 5"_s);
        const int a2 = addLearner(u"ADM-002"_s, u"Baraka Njoroge"_s, u"Grade 5"_s);
        QVERIFY(a1 > 0 && a2 > 0);
        ClassRegisterTab tab;
        tab.refresh();

        clickButton(&tab, syncText());
        QCOMPARE(
            messages(m_fixture->prompts).value(0),
            u"information|Biometric Sync & Auto-Correction|No attendance terminal IP address is configured "
            "yet. Open Printers & Devices -> Biometric Gates and Attendance to set your device IP and port "
            "(default 4370)."_s);

        const std::unique_ptr<FakeTerminal> terminal(
            textTerminal("ADM-001|FINGERPRINT|2026-03-02T07:40:00\nADM-002|RFID_CARD|2026-03-02T08:30:00"));
        QVERIFY(pointSyncAt(terminal->port()));
        clickButton(&tab, syncText());
        QCOMPARE(
            messages(m_fixture->prompts).value(1),
            u"information|Biometric Sync & Auto-Correction|Synced 2 biometric punches from 127.0.0.1:%1 (0 "
            "attendance records auto-corrected)."_s.arg(terminal->port()));
        const QStringList afterSync = shownRows(tab);
        QCOMPARE(shownStatuses(tab), (QStringList{u"Present"_s, u"Late"_s}));
        QVERIFY2(
            afterSync.at(0).startsWith(u"ADM-001|Abebe Otieno|Grade 5|Present|Arrived 07:40 (FINGERPRINT"_s),
            qPrintable(afterSync.at(0)));
        QCOMPARE(tab.summary()->text(), u"Present/Late: 2 / 2 (100.0%)"_s);
        const QStringList marks = m_fixture->storedMarks(kToday);
        const int logged = countTableRows(m_fixture->db(), u"biometric_punch_logs"_s).value();
        QCOMPARE(logged, 2);

        clickButton(&tab, syncText());
        QCOMPARE(
            messages(m_fixture->prompts).value(2),
            u"information|Biometric Sync & Auto-Correction|Synced 0 biometric punches from 127.0.0.1:%1 (0 "
            "attendance records auto-corrected)."_s.arg(terminal->port()));
        QCOMPARE(countTableRows(m_fixture->db(), u"biometric_punch_logs"_s).value(), logged);
        QCOMPARE(m_fixture->storedMarks(kToday), marks);
        QCOMPARE(shownRows(tab), afterSync);

        // Announces a log of two chunks, sends one and hangs up.
        FakeTerminal dropping([](const TerminalRequest &r) -> QList<QByteArray> {
            if (r.command != 13) return {reply(2000, 9, r)};
            QByteArray size(4, '\0');
            qToLittleEndian(quint32(80), size.data());
            return {reply(1500, 9, r, size), reply(1501, 9, r, "ADM-001|FINGERPRINT|2026-03-02T16:10:00\n"),
                    kHangUp};
        });
        QVERIFY(pointSyncAt(dropping.port()));
        // Stored behind the register's back: the failed sync still reads the register again.
        QVERIFY(exec(m_fixture->db(),
                     u"UPDATE attendance SET status = 'Excused' WHERE student_id = %1"_s.arg(a2)));
        clickButton(&tab, syncText());
        const QString failure = messages(m_fixture->prompts).value(3);
        QVERIFY2(
            failure.startsWith(u"information|Biometric Sync & Auto-Correction|Attendance buffer read"_s) &&
                failure.contains(u"127.0.0.1:%1"_s.arg(dropping.port())),
            qPrintable(failure));
        QCOMPARE(countTableRows(m_fixture->db(), u"biometric_punch_logs"_s).value(), logged);
        QCOMPARE(shownStatuses(tab), (QStringList{u"Present"_s, u"Excused"_s}));
    }

    // While the sync runs its buttons are disabled, and the page may be closed from under it
    // (here from a punch's own handler) without a crash; they come back after a sync.
    void syncGuardsItsButtons() {
        QVERIFY(addLearner(u"ADM-001"_s, u"Abebe Otieno"_s, u"Grade 5"_s) > 0);
        const std::unique_ptr<FakeTerminal> terminal(
            textTerminal("ADM-001|FINGERPRINT|2026-03-02T07:40:00\nADM-001|FINGERPRINT|2026-03-02T16:20:00"));
        QVERIFY(pointSyncAt(terminal->port()));
        auto *page = new AttendancePage;
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        const QList<QAbstractButton *> buttons = {
            buttonWithText(page, syncText()), buttonWithText(page, glyphText(0xF058, u"Mark All Present"_s)),
            buttonWithText(page, u"Save Register"_s)};
        QStringList seen;
        bool closeOnPunch = false;
        const QPointer<AttendancePage> watched(page);
        const QMetaObject::Connection during =
            connect(BiometricDeviceManager::instance(), &BiometricDeviceManager::punchProcessed, this, [&] {
                if (!watched) return;
                QStringList states;
                for (QAbstractButton *button : buttons)
                    states << (button->isEnabled() ? u"enabled"_s : u"disabled"_s);
                seen << states.join(u' ');
                if (closeOnPunch) delete watched.data();
            });
        buttons.first()->click();
        QCOMPARE(seen, QStringList(2, u"disabled disabled disabled"_s));
        for (QAbstractButton *button : buttons)
            QVERIFY(button->isEnabled());

        QVERIFY(exec(m_fixture->db(), u"DELETE FROM biometric_punch_logs"_s));
        closeOnPunch = true;
        seen.clear();
        buttons.first()->click();
        disconnect(during);
        QVERIFY(!watched);
        QCOMPARE(seen.size(), 1);
        QApplication::processEvents();
        // The box of the closed page is never shown.
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
    }
};

QTEST_MAIN(ClassRegisterTest)
#include "tst_classregister.moc"
