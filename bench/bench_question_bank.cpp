// The question paper builder over a question bank of 2,000 saved papers of ten questions each,
// drawn offscreen in the room a 1366 x 768 screen leaves a page. Two paths are timed, each in
// alternating rounds against raw SQLite on the same connection doing the same read: the page's
// refresh with the builder on screen (its lists, AI line, saved-paper list, question table, page
// and LaTeX source) against a read of the saved-paper list's own columns (every value made into
// what the list shows), under 100 ms and within 3 times it on the wall clock, so the list never
// reads the questions of every paper; and loading one saved paper into the builder until it is shown
// whole (its fields, question table, page and LaTeX source drawn before the load returns)
// against reading that one paper's row and parsing its questions, printed without a goal:
// drawing the table, the page and the source is work the bare read does not do, and it alone
// costs many times that read, so no ratio to it is a goal the builder could meet by doing
// less of what the user waits for.

#include "bench/BenchSupport.h"
#include "bench/RawSqlite.h"
#include "core/academics/AcademicRecords.h"
#include "core/academics/ExamPaper.h"
#include "core/database/DatabaseManager.h"
#include "tests/support/ScriptedPrompts.h"
#include "ui/pages/exams/ExamStudioPage.h"
#include "ui/pages/exams/QuestionPaperBuilderTab.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QComboBox>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace quellora;
using namespace quellora::bench;

namespace {

constexpr int kQuestionsPerPaper = 10;

QList<ExamQuestion> sampleQuestions(int paper) {
    QList<ExamQuestion> questions;
    for (int i = 1; i <= kQuestionsPerPaper; ++i) {
        ExamQuestion q;
        q.questionNo = i;
        q.section = i <= 5 ? QStringLiteral("SECTION A: STRUCTURED COMPETENCY QUESTIONS")
                           : QStringLiteral("SECTION B: EXTENDED APPLICATION & PRACTICAL TASKS");
        q.strandTopic = QStringLiteral("Numbers and Algebra");
        q.competencyLevel = QStringLiteral("Application & Analysis");
        q.questionText =
            QStringLiteral("Paper %1, question %2: a school farm harvested 4,860 kg of produce in "
                           "Term 1 and increased its yield by 15 percent in the next term. Calculate the "
                           "total mass harvested across both terms in standard form.")
                .arg(paper)
                .arg(i);
        q.marks = 2 + i % 6;
        q.answerLines = 3;
        q.markingScheme = QStringLiteral("Next term 4,860 x 1.15 = 5,589 kg (1 mk); total 10,449 kg (1 mk); "
                                         "standard form 1.0449 x 10^4 kg (1 mk).");
        questions << q;
    }
    return questions;
}

bool seedPapers(const QSqlDatabase &db, int papers) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("BEGIN"))) return false;
    query.prepare(QStringLiteral(
        "INSERT INTO exam_papers (paper_code, title, curriculum_id, grade_level, subject, term, "
        "academic_year, "
        "duration_minutes, examiner_name, instructions, questions_json, created_at) "
        "VALUES (?, ?, 'CBC', ?, ?, ?, '2026', 120, 'Wanjiru Kamau', ?, ?, '2026-03-14T09:30:00')"));
    const QStringList subjects = {QStringLiteral("Mathematics"), QStringLiteral("English"),
                                  QStringLiteral("Kiswahili"), QStringLiteral("Integrated Science"),
                                  QStringLiteral("Social Studies")};
    for (int n = 1; n <= papers; ++n) {
        query.addBindValue(QStringLiteral("SCH-EXAM-%1/1").arg(n, 4, 10, QLatin1Char('0')));
        query.addBindValue(QStringLiteral("END OF TERM %1 SUMMATIVE ASSESSMENT").arg(1 + n % 3));
        query.addBindValue(QStringLiteral("Grade %1").arg(1 + n % 9));
        query.addBindValue(subjects.at(n % subjects.size()));
        query.addBindValue(QStringLiteral("Term %1").arg(1 + n % 3));
        query.addBindValue(QStringLiteral("1. Answer ALL questions.\n2. Show all working clearly."));
        query.addBindValue(examQuestionsToJson(sampleQuestions(n)));
        if (!query.exec()) return false;
    }
    return query.exec(QStringLiteral("COMMIT"));
}

} // namespace

int main(int argc, char *argv[]) {
    BenchApplication app(argc, argv);
    const int papers = intArgument(argc, argv, 1, 2000);
    const int rounds = intArgument(argc, argv, 2, 21);
    Report report(QStringLiteral("question_bank"));

    QTemporaryDir dir;
    DatabaseManager *dbm = DatabaseManager::instance();
    if (!openSeededSchool(report, dir.filePath(QStringLiteral("school.sqlite3")),
                          [&] { return papers >= 2 && rounds >= 1 && seedPapers(dbm->database(), papers); }))
        return 1;
    dbm->setCurrentUser(benchPrincipal());
    quellora::test::ScriptedPrompts prompts;
    RawStatement listColumns(
        sqliteHandle(dbm->database()),
        QStringLiteral("SELECT id, paper_code, title, grade_level, subject, term, academic_year "
                       "FROM exam_papers ORDER BY id DESC"));

    applyLightTheme(&app);
    ExamStudioPage page(nullptr, Page::FirstRead::WhenShown);
    page.resize(1366 - 244, 768 - 128);
    page.selectTab(1);
    page.show();
    QApplication::processEvents();
    QuestionPaperBuilderTab *builder = page.builder();
    auto *saved = builder->findChild<QComboBox *>(QStringLiteral("examSavedPapers"));
    if (!saved || saved->count() != papers) {
        report.note(QStringLiteral("the builder did not list the saved papers"));
        return 1;
    }

    int listed = 0;
    const auto bareList = [&] { listed += listColumns.run(RawValues::QtValues); };
    const auto refresh = [&] {
        page.refreshExamCombos();
        // The question table sizes its rows once the view has laid itself out.
        QApplication::processEvents();
    };
    // Papers from the middle of the list, a different one each time, so no load finds its
    // paper already on screen.
    int next = papers / 2;
    int loaded = 0;
    // The list runs newest first over ids 1 to papers, so the paper at a list index is known.
    RawStatement paperRow(
        sqliteHandle(dbm->database()),
        QStringLiteral("SELECT id, paper_code, title, curriculum_id, grade_level, subject, "
                       "term, academic_year, duration_minutes, examiner_name, instructions, "
                       "questions_json, created_at FROM exam_papers WHERE id = ?"));
    int nextBare = papers / 2;
    int parsed = 0;
    const auto bareLoad = [&] {
        paperRow.bind(1, qint64(papers - nextBare++ % papers));
        paperRow.each([&](sqlite3_stmt *row) {
            QStringList values;
            for (int column = 0; column < sqlite3_column_count(row); ++column)
                values << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(row, column)),
                                            sqlite3_column_bytes(row, column));
            parsed += int(examQuestionsFromJson(values.at(11)).size());
        });
    };
    // From the click to the paper shown whole: its fields, table, page and LaTeX source are
    // drawn inside the load, and the pass of the event loop after it paints them.
    const auto load = [&] {
        saved->setCurrentIndex(next++ % saved->count());
        builder->onLoadSavedPaper();
        QApplication::processEvents();
        loaded += int(builder->currentPaper().questions.size());
    };

    report.compare(QStringLiteral("page refresh with the builder shown, %1 saved papers").arg(papers),
                   QStringLiteral("raw read of the list's columns"), interleave(rounds, bareList, refresh),
                   // The list is read from the disk and drawn through the event loop: judged on the
                   // wall clock the teacher waits by. Of the minimums: a refresh of 2 ms against a
                   // read of 1 is decided, sample by sample, by when a loaded machine preempts the
                   // bench (at load 23 the refresh's median read 11 ms against a minimum of 2);
                   // a wait added to the path raises its every sample, the least among them too.
                   Goal::underMs(100).andRatioAtMost(3).onMinimums());
    report.compare(QStringLiteral("loading one saved paper, shown whole, %1 in the bank").arg(papers),
                   QStringLiteral("raw read of that paper's row, its questions parsed"),
                   interleave(rounds, bareLoad, load), Goal::none());
    if (listed == 0 || loaded != (rounds + 1) * kQuestionsPerPaper || parsed != loaded ||
        !prompts.messages.isEmpty()) {
        report.note(QStringLiteral("the raw read or the loads did not find the papers"));
        return 1;
    }
    return report.exitCode();
}
