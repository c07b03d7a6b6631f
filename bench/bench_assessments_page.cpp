// Times the marks workspace on a school-sized marks table: a principal's refresh of the
// assessments page on "All" filters over 100,000 marks (target well under 500 ms) and the
// statements it runs (a handful, whatever the number of marks), a search keystroke, turning a
// page, and the class broadsheet of 300 learners by 15 subjects built and printed to a 1200 dpi PDF.

#include "bench/BenchSupport.h"
#include "core/database/DatabaseManager.h"
#include "ui/pages/assessments/AssessmentsPage.h"
#include "ui/pages/assessments/BroadsheetDialog.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPrinter>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <QTextStream>

#ifdef QUELLORA_BENCH_STATEMENT_COUNT
#include <sqlite3.h>
#endif

#include <algorithm>
#include <vector>

using namespace quellora;
using namespace quellora::bench;

namespace {

// `learners` learners, the first `classSize` of them in Grade 7 (JSS); `marksEach` marks each,
// spread over 15 subjects, three terms and three exam types.
int seedMarks(int learners, int classSize, int marksEach) {
    SchoolSeeder seeder(DatabaseManager::instance()->database());
    const QStringList examTypes = {QStringLiteral("Opener Exam"), QStringLiteral("Mid-Term CAT"),
                                   QStringLiteral("End-Term Exam")};
    int marks = 0;
    for (int id = 1; id <= learners; ++id) {
        if (!seeder.addLearner({.id = id,
                                .admissionNo = QStringLiteral("ADM-2026-%1").arg(id, 5, 10, QLatin1Char('0')),
                                .fullName = QStringLiteral("Learner %1").arg(id),
                                .grade = id <= classSize ? QStringLiteral("Grade 7 (JSS)")
                                                         : QStringLiteral("Grade %1").arg(1 + id % 6),
                                .stream = id % 2 ? QStringLiteral("East") : QStringLiteral("West"),
                                .dob = QStringLiteral("2013-01-01")}))
            return -1;
        for (int n = 0; n < marksEach; ++n) {
            if (!seeder.addMark(
                    {.studentId = id,
                     .subject = QStringLiteral("Subject %1").arg(n % 15 + 1, 2, 10, QLatin1Char('0')),
                     .term = QStringLiteral("Term %1").arg(n / 15 % 3 + 1),
                     .examType = examTypes.at(n / 45 % 3),
                     .score = double((id * 7 + n * 13) % 101),
                     .competency = QStringLiteral("Communication"),
                     .remarks = QStringLiteral("Remark %1").arg(n % 9)}))
                return -1;
            ++marks;
        }
    }
    if (!seeder.commit()) return -1;
    seeder.analyze();
    return marks;
}

// Counts the statements the connection starts while it is alive; -1 where SQLite's own library
// is not linked or the driver's handle could not be reached.
class StatementCounter {
public:
#ifdef QUELLORA_BENCH_STATEMENT_COUNT
    explicit StatementCounter(const QSqlDatabase &db) {
        const QVariant handle = db.driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            m_db = *static_cast<sqlite3 *const *>(handle.constData());
        if (m_db && sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementCounter::count, this) == SQLITE_OK)
            m_statements = 0;
    }
    ~StatementCounter() {
        if (m_db) sqlite3_trace_v2(m_db, 0, nullptr, nullptr);
    }
#else
    explicit StatementCounter(const QSqlDatabase &) {}
#endif
    StatementCounter(const StatementCounter &) = delete;
    StatementCounter &operator=(const StatementCounter &) = delete;
    int statements() const {
        return m_statements;
    }

private:
#ifdef QUELLORA_BENCH_STATEMENT_COUNT
    static int count(unsigned, void *context, void *, void *) {
        ++static_cast<StatementCounter *>(context)->m_statements;
        return 0;
    }
    sqlite3 *m_db = nullptr;
#endif
    int m_statements = -1;
};

} // namespace

int main(int argc, char *argv[]) {
    preferOffscreenPlatform();
    QApplication app(argc, argv);
    nameBenchApplication();
    const int markRows = intArgument(argc, argv, 1, 100000);
    QTextStream out(stdout);

    QTemporaryDir dir;
    DatabaseManager *dbm = DatabaseManager::instance();
    const int learners = 2000;
    const int marksEach = std::max(1, markRows / learners);
    int marks = 0;
    if (!dir.isValid() || !dbm->openDatabase(dir.filePath(QStringLiteral("school.sqlite3"))) ||
        (marks = seedMarks(learners, 300, marksEach)) < 0 ||
        !dbm->setSetting(QStringLiteral("academic_year"), QStringLiteral("2026"))) {
        out << "cannot create the bench database" << Qt::endl;
        return 1;
    }
    const UserRecord principal = benchPrincipal();
    dbm->setCurrentUser(principal);
    applyLightTheme(&app);

    // The reads on their own, to tell the database's share of a refresh from the page's.
    std::vector<double> markReads, learnerReads;
    QElapsedTimer timer;
    for (int run = 0; run < 5; ++run) {
        timer.start();
        const int read = int(dbm->fetchAssessmentsForUser(principal, QStringLiteral("All Grades"),
                                                          QStringLiteral("All Terms"), 0)
                                 .size());
        markReads.push_back(timer.nsecsElapsed() / 1e6);
        if (read != marks) {
            out << "read " << read << " marks of " << marks << Qt::endl;
            return 1;
        }
        timer.restart();
        dbm->fetchStudentsForUser(principal, QString(), QString(), QString(), QString());
        learnerReads.push_back(timer.nsecsElapsed() / 1e6);
    }

    AssessmentsPage page;
    std::vector<double> refreshes, searches, pages;
    auto *search = page.findChild<QLineEdit *>(QStringLiteral("assessmentSearch"));
    for (int run = 0; run < 9; ++run) {
        timer.start();
        page.refreshTable();
        refreshes.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        search->setText(run % 2 ? QStringLiteral("learner 19") : QStringLiteral("remark 3"));
        searches.push_back(timer.nsecsElapsed() / 1e6);
        search->clear();
        timer.restart();
        page.onLastPage();
        page.onFirstPage();
        pages.push_back(timer.nsecsElapsed() / 1e6 / 2);
    }

    // One refresh more, counted: the number of statements must not grow with the marks.
    int refreshStatements = 0;
    {
        const StatementCounter counter(dbm->database());
        page.refreshTable();
        refreshStatements = counter.statements();
    }

    // The broadsheet of the 300-learner class for one term: every subject, every exam type.
    std::vector<double> builds;
    double printMs = 0.0;
    int broadsheetRows = 0, broadsheetSubjects = 0;
    {
        BroadsheetDialog dialog;
        dialog.findChild<QComboBox *>(QStringLiteral("gradeBox"))
            ->setCurrentText(QStringLiteral("Grade 7 (JSS)"));
        for (int run = 0; run < 5; ++run) {
            timer.restart();
            dialog.refresh();
            builds.push_back(timer.nsecsElapsed() / 1e6);
        }
        broadsheetRows = int(dialog.results().rows.size());
        broadsheetSubjects = int(dialog.results().subjects.size());
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("broadsheet.pdf")));
        timer.restart();
        dialog.renderBroadsheet(&printer);
        printMs = timer.nsecsElapsed() / 1e6;
    }

    const double refreshMs = medianMs(refreshes);
    out << "marks: " << marks << " over " << learners << " learners" << Qt::endl;
    out << "assessments page refresh, principal, All filters (median of 9): "
        << QString::number(refreshMs, 'f', 1) << " ms (target under 500 ms); slowest "
        << QString::number(*std::max_element(refreshes.begin(), refreshes.end()), 'f', 1) << " ms"
        << Qt::endl;
    out << "statements run by one refresh: " << refreshStatements << " (for " << marks << " marks and "
        << learners << " learners)" << Qt::endl;
    out << "of which: all marks read (median of 5): " << QString::number(medianMs(markReads), 'f', 1)
        << " ms; learner list read: " << QString::number(medianMs(learnerReads), 'f', 1) << " ms" << Qt::endl;
    out << "search keystroke (median of 9): " << QString::number(medianMs(searches), 'f', 1) << " ms"
        << Qt::endl;
    out << "page turn without a read (median of 9): " << QString::number(medianMs(pages), 'f', 3) << " ms"
        << Qt::endl;
    out << "class broadsheet " << broadsheetRows << " learners x " << broadsheetSubjects
        << " subjects built (median of 5): " << QString::number(medianMs(builds), 'f', 1) << " ms"
        << Qt::endl;
    out << "broadsheet printed to a 1200 dpi PDF: " << QString::number(printMs, 'f', 1) << " ms" << Qt::endl;
    dbm->closeDatabase();
    // A statement per mark or per learner would run thousands.
    const bool fewStatements = refreshStatements < 50;
    return refreshMs < 500.0 && fewStatements ? 0 : 2;
}
