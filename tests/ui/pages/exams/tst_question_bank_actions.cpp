/*
 * Checks how a question paper is saved to, loaded from and deleted from the exam_papers table
 * through the free functions a builder calls. Each test fills a QuestionBankSession, runs one or
 * more actions with a null parent, then compares four things: the rows in a scratch database, the
 * messages shown, the hooks called in order, and the session itself. init() builds all of that
 * afresh and cleanup() undoes it, so row ids start at 1 in each test and no test leans on another.
 * The clock, signed-in user and busy timeout are process-wide, so they are set and put back around
 * the tests.
 */
#include "core/academics/AcademicRecords.h"
#include "core/util/Clock.h"
#include "support/EngineSentence.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "support/WriteObstacle.h"
#include "ui/pages/exams/QuestionBankActions.h"

#include <QTest>

#include <memory>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Gives a complete paper with numbered questions; a count of 0 leaves the list empty, which is the
// case a save turns away.
ExamPaper paper(const QString &code, const QString &grade, int questions) {
    ExamPaper p;
    p.paperCode = code;
    p.title = u"%1 Mathematics"_s.arg(grade);
    p.gradeLevel = grade;
    p.subject = u"Mathematics"_s;
    // Term and year differ on purpose from the "Term 1" and "2026" expected in the rows, so a save
    // that filed the paper's own values would fail the comparisons.
    p.term = u"Term 3"_s;
    p.academicYear = u"2019"_s;
    p.duration = u"2 Hours"_s;
    p.examinerName = u"Wanjiru Kamau"_s;
    for (int i = 1; i <= questions; ++i) {
        ExamQuestion q;
        q.questionNo = i;
        q.questionText = u"Question %1"_s.arg(i);
        p.questions << q;
    }
    return p;
}

// Joins kind, title and text so that one string comparison covers all three, as in
// "information|Load Paper|No saved paper selected.".
QString messageLine(const ScriptedPrompts::Message &m) {
    return m.kind + u'|' + m.title + u'|' + m.text;
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and, for data-driven ones, around
// each data row, so a row added to a table also starts from an empty bank.
class QuestionBankActionsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScratchDatabase> m_scratch;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    // Names of the hooks in the order they ran; tests clear it when only the calls of a later step
    // matter.
    QStringList m_calls;
    QuestionBankSession m_bank;
    QuestionBankHooks m_hooks;

    QStringList messages() const {
        QStringList lines;
        for (const ScriptedPrompts::Message &m : std::as_const(m_prompts->messages))
            lines << messageLine(m);
        return lines;
    }
    // Ordering by id makes the result follow the order of filing. Title and questions are not
    // among the columns, so a test that cares about them must look elsewhere.
    QStringList rows() const {
        return queryRows(m_scratch->db(), u"SELECT id, paper_code, grade_level, term, academic_year, "
                                          "duration_minutes, examiner_name FROM exam_papers ORDER BY id"_s);
    }
    void save() { savePaperToRepository(nullptr, m_bank, u"Term 1"_s, m_hooks); }
    void load(int id) { loadSavedPaper(nullptr, m_bank, id, m_hooks); }
    void remove(int id) { deleteSavedPaper(nullptr, m_bank, id, m_hooks); }
    // Saves a paper as a fresh builder session would, leaving the session as it was.
    void saveAlone(const ExamPaper &p) {
        // Goes through the session's own save rather than savePaperToRepository, so it adds
        // nothing to the recorded messages or hook calls and leaves m_bank tied to no row.
        QuestionBankSession other;
        other.currentPaper = p;
        QVERIFY(other.save(u"Term 1"_s).saved);
    }

private slots:
    void initTestCase() {
        setApplicationIdentity();
        // A fixed time lets fallbackCodeStaysInTheRow() work out the same time-based code as the
        // save it checks.
        Clock::pin(QDateTime(QDate(2026, 3, 14), QTime(9, 30, 0)));
    }
    void cleanupTestCase() { Clock::unpin(); }

    void init() {
        // A held write lock shows as a refusal within a test's patience.
        DatabaseManager::setBusyTimeout(100);
        // The database has to exist before the next steps, since the school year is written into
        // it.
        m_scratch = std::make_unique<ScratchDatabase>();
        QVERIFY(m_scratch->ok());
        QVERIFY(DatabaseManager::instance()->setSetting(u"academic_year"_s, u"2026"_s));
        DatabaseManager::instance()->setCurrentUser({1, u"head"_s, u"Grace Njeri"_s, u"Principal"_s, true});
        m_prompts = std::make_unique<ScriptedPrompts>();
        m_calls.clear();
        // A new session has loadedPaperId() 0, meaning no row is tied to it. The hooks are set
        // again as well, because a test may have replaced one.
        m_bank = QuestionBankSession();
        m_hooks.updatePreview = [this] { m_calls << u"updatePreview"_s; };
        m_hooks.refreshSavedPapers = [this] { m_calls << u"refreshSavedPapers"_s; };
        m_hooks.showLoadedPaper = [this] { m_calls << u"showLoadedPaper"_s; };
    }

    void cleanup() {
        m_prompts.reset();
        m_scratch.reset();
        DatabaseManager::setBusyTimeout(5000);
        DatabaseManager::instance()->setCurrentUser(UserRecord());
    }

    // The refusal comes before any hook: not even updatePreview runs, so m_calls stays empty.
    void aPaperWithoutQuestionsIsNotSaved() {
        m_bank.currentPaper = paper(u"SCH-EXAM-001/1"_s, u"Grade 7"_s, 0);
        save();
        QCOMPARE(messages(), QStringList{u"information|No Questions|Add questions manually or generate them "
                                         "with AI before saving."_s});
        QCOMPARE(m_calls, QStringList());
        QCOMPARE(rows(), QStringList());
    }

    // The builder's texts reach the row through its preview update; the row is filed under the
    // analyzer's term and the school's year, as a two-hour paper by the signed-in examiner when
    // the paper names none, and the session is left as it was.
    void savedPaperIsFiledAndReported() {
        m_bank.currentPaper = paper(u"SCH-EXAM-001/1"_s, u"Grade 7"_s, 3);
        m_bank.currentPaper.examinerName.clear();
        // Stands in for a builder whose title field is read during the preview update. The '%1'
        // must come out literally: filling the message with one arg() call after another would put
        // the count into the title, giving "Typed '3' title".
        m_hooks.updatePreview = [this] {
            m_calls << u"updatePreview"_s;
            m_bank.currentPaper.title = u"  Typed '%1' title "_s;
        };
        // Expects the title with its outer spaces and the examiner still empty: trimming and the
        // signed-in name belong to the message and the row, not to the session's paper.
        const ExamPaper before = [&] {
            ExamPaper p = m_bank.currentPaper;
            p.title = u"  Typed '%1' title "_s;
            return p;
        }();
        save();
        QCOMPARE(m_calls, (QStringList{u"updatePreview"_s, u"refreshSavedPapers"_s}));
        QCOMPARE(messages(),
                 QStringList{u"information|Question Paper Saved|Saved 'Typed '%1' title' (3 questions) "
                             "to the school question bank."_s});
        // "2 Hours" is filed as 120 minutes, and Term 1 and 2026 take the place of the paper's
        // Term 3 and 2019.
        QCOMPARE(rows(), QStringList{u"1|SCH-EXAM-001/1|Grade 7|Term 1|2026|120|Grace Njeri"_s});
        QCOMPARE(m_bank.loadedPaperId(), 0);
        QCOMPARE(m_bank.currentPaper, before);
    }

    // A paper without a code is filed under a code of the row's own; the paper keeps none.
    void fallbackCodeStaysInTheRow() {
        m_bank.currentPaper = paper(QString(), u"Grade 7"_s, 1);
        save();
        // The remainder is not padded, so a remainder of 42 would end the code in "-42", not
        // "-0042".
        const qint64 seconds = Clock::currentDateTimeUtc().toSecsSinceEpoch();
        QCOMPARE(scalar(m_scratch->db(), u"SELECT paper_code FROM exam_papers"_s).toString(),
                 u"EXAM-2026-%1"_s.arg(seconds % 10000));
        QCOMPARE(m_bank.currentPaper.paperCode, QString());
    }

    void twoSavesWithoutALoadLeaveOneRow() {
        m_bank.currentPaper = paper(u"CBC-D95/1"_s, u"Grade 7"_s, 2);
        save();
        // The second save has no loaded row to go by and must find the first by its code, grade
        // and subject. The row keeps id 1 and its JSON grows from 2 questions to 3.
        m_bank.currentPaper.questions << m_bank.currentPaper.questions.first();
        save();
        QCOMPARE(rows(), QStringList{u"1|CBC-D95/1|Grade 7|Term 1|2026|120|Wanjiru Kamau"_s});
        QCOMPARE(examQuestionsFromJson(
                     scalar(m_scratch->db(), u"SELECT questions_json FROM exam_papers"_s).toString())
                     .size(),
                 3);
        QCOMPARE(m_prompts->messages.size(), 2);
    }

    // A new paper whose code another grade's or subject's paper holds is filed under the next
    // free "/n" code instead of overwriting it.
    void codeOfAnotherGradesPaperTakesTheNextSuffix() {
        saveAlone(paper(u"SCH-EXAM-001/1"_s, u"Grade 7"_s, 1));
        m_bank.currentPaper = paper(u"SCH-EXAM-001/1"_s, u"Grade 8"_s, 2);
        save();
        QCOMPARE(rows(), (QStringList{u"1|SCH-EXAM-001/1|Grade 7|Term 1|2026|120|Wanjiru Kamau"_s,
                                      u"2|SCH-EXAM-001/1/2|Grade 8|Term 1|2026|120|Wanjiru Kamau"_s}));
        // Saved again, it meets its own row.
        save();
        // Taking the next free code again without recognising the row already filed would add a
        // third one here.
        QCOMPARE(rows().size(), 2);
    }

    // After a load every save writes over that row, code included; a code another row holds
    // is refused with the database's words.
    void loadedRowIsWhereLaterSavesGo() {
        saveAlone(paper(u"CBC-D95/1"_s, u"Grade 7"_s, 1));
        saveAlone(paper(u"CBC-A11/1"_s, u"Grade 7"_s, 1));
        // Row 1 is the first paper saved above. The fields are shown before the preview is
        // updated, and the next check fixes that order.
        load(1);
        QCOMPARE(m_calls, (QStringList{u"showLoadedPaper"_s, u"updatePreview"_s}));
        QCOMPARE(m_bank.loadedPaperId(), 1);
        // The row holds minutes only, so the "2 Hours" that was saved comes back as "120 Minutes".
        QCOMPARE(m_bank.currentPaper.duration, u"120 Minutes"_s);
        QCOMPARE(m_bank.currentPaper.term, u"Term 1"_s);

        // Replaces the whole paper but not the loaded id, so the save renames row 1 from CBC-D95/1
        // to CBC-F00/1 instead of adding a third row.
        m_bank.currentPaper = paper(u"CBC-F00/1"_s, u"Grade 7"_s, 4);
        save();
        QCOMPARE(rows(), (QStringList{u"1|CBC-F00/1|Grade 7|Term 1|2026|120|Wanjiru Kamau"_s,
                                      u"2|CBC-A11/1|Grade 7|Term 1|2026|120|Wanjiru Kamau"_s}));

        m_prompts->messages.clear();
        // Row 2 holds this code with the same grade and subject. An unloaded paper would have
        // replaced that row; a loaded one must stay on row 1, so the unique code stops the write.
        m_bank.currentPaper.paperCode = u"CBC-A11/1"_s;
        const ExamPaper held = m_bank.currentPaper;
        save();
        QCOMPARE(m_prompts->messages.size(), 1);
        QCOMPARE(m_prompts->messages.first().kind, u"warning"_s);
        QCOMPARE(m_prompts->messages.first().title, u"Save Paper Failed"_s);
        QVERIFY2(
            m_prompts->messages.first().text.contains(sentenceForEngineWords(u"UNIQUE constraint failed"_s)),
            qPrintable(m_prompts->messages.first().text));
        QCOMPARE(m_bank.loadedPaperId(), 1);
        QCOMPARE(m_bank.currentPaper, held);
    }

    void loadingWithoutARow() {
        m_bank.currentPaper = paper(u"CBC-D95/1"_s, u"Grade 7"_s, 1);
        const ExamPaper held = m_bank.currentPaper;
        // Id 0 is what the list's placeholder entry passes.
        load(0);
        QCOMPARE(messages(), QStringList{u"information|Load Paper|No saved paper selected."_s});
        // A row deleted meanwhile: nothing happens and nothing is said.
        load(42);
        QCOMPARE(m_prompts->messages.size(), 1);
        QCOMPARE(m_calls, QStringList());
        QCOMPARE(m_bank.currentPaper, held);
        QCOMPARE(m_bank.loadedPaperId(), 0);
    }

    void deletingAsksFirst_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<int>("loadedAfter");
        const QString first = u"1|CBC-D95/1|Grade 7|Term 1|2026|120|Wanjiru Kamau"_s;
        const QString second = u"2|CBC-A11/1|Grade 7|Term 1|2026|120|Wanjiru Kamau"_s;
        // The answer is Yes even here, so a delete that wrongly asked about id 0 would not be
        // stopped by a No.
        QTest::newRow("placeholder entry") << 0 << true << QStringList{first, second} << 1;
        QTest::newRow("answered No") << 1 << false << QStringList{first, second} << 1;
        QTest::newRow("the loaded row") << 1 << true << QStringList{second} << 0;
        QTest::newRow("another row") << 2 << true << QStringList{first} << 1;
    }

    void deletingAsksFirst() {
        QFETCH(int, row);
        QFETCH(bool, answer);
        QFETCH(QStringList, left);
        QFETCH(int, loadedAfter);
        saveAlone(paper(u"CBC-D95/1"_s, u"Grade 7"_s, 1));
        saveAlone(paper(u"CBC-A11/1"_s, u"Grade 7"_s, 1));
        load(1);
        const ExamPaper held = m_bank.currentPaper;
        // Drops the hooks run by load(1), leaving only those of the delete to compare.
        m_calls.clear();
        m_prompts->answers.enqueue(answer);

        remove(row);
        QCOMPARE(messages(), row < 1
                                 ? QStringList()
                                 : QStringList{u"question|Delete Question Paper|Delete the selected saved "
                                               "question paper?"_s});
        QCOMPARE(rows(), left);
        QCOMPARE(m_bank.loadedPaperId(), loadedAfter);
        QCOMPARE(m_bank.currentPaper, held);
        // One row left means a delete took place, and only then is the list refreshed; after a No
        // or the placeholder both rows remain and no hook runs.
        QCOMPARE(m_calls, left.size() == 1 ? QStringList{u"refreshSavedPapers"_s} : QStringList());
    }

    // The paper of a deleted row stays in the builder and is filed again as a new row.
    void deletingTheLoadedRowMakesTheNextSaveANewRow() {
        saveAlone(paper(u"CBC-D95/1"_s, u"Grade 7"_s, 1));
        load(1);
        m_prompts->answers.enqueue(true);
        remove(1);
        QCOMPARE(m_bank.loadedPaperId(), 0);
        save();
        // Id 2 proves a new row was inserted: the id of the deleted row is not handed out again.
        // The code is free once more, so it needs no suffix.
        QCOMPARE(rows(), QStringList{u"2|CBC-D95/1|Grade 7|Term 1|2026|120|Wanjiru Kamau"_s});
        QCOMPARE(m_bank.loadedPaperId(), 0);
    }

    // A save or delete the database refuses shows the driver's words and changes nothing: not
    // the bank, not the paper, not the loaded row.
    void refusedWriteShowsTheDriversText_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("obstacle");
        // Two actions against two obstacles make four rows, named like "save, lock".
        for (const QString &action : {u"save"_s, u"delete"_s})
            for (const QString &obstacle : {u"lock"_s, u"commit"_s})
                QTest::addRow("%s, %s", qPrintable(action), qPrintable(obstacle)) << action << obstacle;
    }

    void refusedWriteShowsTheDriversText() {
        QFETCH(QString, action);
        QFETCH(QString, obstacle);
        saveAlone(paper(u"CBC-D95/1"_s, u"Grade 7"_s, 1));
        load(1);
        // An unsaved change of code, grade and questions, so that a failed action that reloaded or
        // reset the session would show.
        m_bank.currentPaper = paper(u"CBC-F00/1"_s, u"Grade 8"_s, 2);
        const ExamPaper held = m_bank.currentPaper;
        // The audit log is included so that an entry left behind by a refused write is noticed
        // too.
        const QString bank = dumpTables(m_scratch->db(), {u"exam_papers"_s, u"audit_logs"_s});
        m_calls.clear();
        // Must come after the setup, whose own save needs a database that accepts writes.
        WriteObstacle blocked(obstacle, m_scratch->path(), m_scratch->db());
        QVERIFY(blocked.ok());

        // Only the delete asks; for a save the answer stays unused.
        m_prompts->answers.enqueue(true);
        action == "save"_L1 ? save() : remove(1);
        // A delete records its question first, so the warning is the last message rather than the
        // only one.
        const ScriptedPrompts::Message last = m_prompts->messages.last();
        QCOMPARE(last.kind, u"warning"_s);
        QCOMPARE(last.title, action == "save"_L1 ? u"Save Paper Failed"_s : u"Delete Failed"_s);
        QVERIFY2(last.text.contains(blocked.shownReason()), qPrintable(last.text));
        // Only the list refresh is ruled out, because a save runs updatePreview before it writes.
        QVERIFY(!m_calls.contains(u"refreshSavedPapers"_s));
        QCOMPARE(m_bank.loadedPaperId(), 1);
        QCOMPARE(m_bank.currentPaper, held);
        // The obstacle goes first so that the tables are read as the database finally kept them.
        QVERIFY(blocked.lift());
        QCOMPARE(dumpTables(m_scratch->db(), {u"exam_papers"_s, u"audit_logs"_s}), bank);
    }
};

// The test class is defined in this .cpp, so its moc code has to be included after it; without
// that include the Q_OBJECT members have no definitions and linking fails.
QTEST_MAIN(QuestionBankActionsTest)
#include "tst_question_bank_actions.moc"
