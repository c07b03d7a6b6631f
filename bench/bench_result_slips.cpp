// Result slips of a 300-learner grade in a 2,000-learner school: the class results read through
// the program and every slip composed from them (balances, fee locks, subject tokens, fee text),
// against raw SQLite reading the same learners with their balances and the same marks and
// composing the same slips the plain way, the two in turns.

#include "bench/BenchSupport.h"
#include "bench/RawSqlite.h"
#include "bench/SlipsSchool.h"
#include "core/academics/AcademicRecords.h"
#include "core/database/DatabaseManager.h"
#include "ui/pages/assessments/ResultSlipsDialog.h"

#include <QCoreApplication>
#include <QHash>
#include <QMap>
#include <QTemporaryDir>

#include <algorithm>

using namespace quellora;
using namespace quellora::bench;

namespace {

// Times composing one grade's result slips through the program against doing the same work over
// raw SQLite. The main function fills a temporary school, then alternates the two sides over the
// same open database. The raw side reads learners and marks into a hash by learner id, averages
// and ranks them, and builds each slip's text. The program's side builds the class results first
// and hands them to the slip composer. The database has to be open and filled before the raw
// statements are prepared on its handle.
const QString kGrade = QStringLiteral("Grade 1");
const QString kTerm = QStringLiteral("Term 2");
const QString kYear = QStringLiteral("2026");

// The slips the plain way: the grade's learners with their balances, the term's marks, the
// latest mark of each subject, the means ranked, each slip's text.
class RawSlips {
public:
    // The appended conditions start with AND, so registerStatement() has to end inside a WHERE
    // clause. Its column order matters too, as compose() reads the columns by position.
    explicit RawSlips(sqlite3 *db)
        : m_learners(db,
                     registerStatement() + QStringLiteral(" AND s.grade_level = ?1 AND s.status = 'Active'")),
          m_marks(db, QStringLiteral(
                          "SELECT a.student_id, a.subject, a.score, a.rubric_level FROM assessments a "
                          "JOIN students s ON s.id = a.student_id WHERE s.grade_level = ?1 AND "
                          "s.status = 'Active' AND a.term = ?2 AND a.academic_year = ?3 ORDER BY a.id")),
          m_threshold(db,
                      QStringLiteral("SELECT value FROM school_settings WHERE key = 'fee_lock_threshold'")) {
        // Bound once here and never again: compose() runs repeatedly and relies on these values
        // surviving each run.
        m_learners.bind(1, kGrade);
        m_marks.bind(1, kGrade).bind(2, kTerm).bind(3, kYear);
    }
    bool ok() const { return m_learners.ok() && m_marks.ok() && m_threshold.ok(); }

    // Starts from empty containers on each call, so every round repeats the full work.
    int compose() {
        struct Row {
            QString name, admission, phone;
            qint64 balance = 0;
            bool locked = false;
            QMap<QString, double> scores;
            QMap<QString, QString> rubrics;
            double mean = 0.0;
        };
        // Money is held in hundredths. This default of 5,000.00 stands when the settings hold no
        // threshold row; a stored 7500 becomes 750000.
        qint64 threshold = 500000;
        m_threshold.each([&](sqlite3_stmt *s) { threshold = qint64(sqlite3_column_double(s, 0) * 100.0); });
        QHash<int, Row> rows;
        QList<int> order;
        // Copies the column into a QString, since SQLite's buffer is only good until the statement
        // steps on. A NULL column comes out as an empty string.
        const auto text = [](sqlite3_stmt *s, int column) {
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, column)),
                                     sqlite3_column_bytes(s, column));
        };
        // The order list keeps the sequence the learners were read in, which the hash would lose.
        m_learners.each([&](sqlite3_stmt *s) {
            const int id = sqlite3_column_int(s, 0);
            Row &row = rows[id];
            row.admission = text(s, 1);
            row.name = text(s, 2);
            row.phone = text(s, 11).trimmed();
            row.balance = sqlite3_column_int64(s, 14);
            // Either the learner's own flag or the balance locks a slip. At a threshold of 500000
            // a balance of 499999 stays open and 500000 locks.
            row.locked = sqlite3_column_int(s, 20) == 1 || row.balance >= threshold;
            order << id;
        });
        // Marks arrive by ascending id and insert() replaces an earlier value, so a subject with
        // several marks in the term keeps the last one. Score and rubric are replaced together and
        // stay a pair. The query repeats the learners' grade and status conditions, because an id
        // not read above would gain a row here that has no place in the order.
        m_marks.each([&](sqlite3_stmt *s) {
            Row &row = rows[sqlite3_column_int(s, 0)];
            const QString subject = text(s, 1);
            row.scores.insert(subject, sqlite3_column_double(s, 2));
            row.rubrics.insert(subject, text(s, 3));
        });
        for (Row &row : rows) {
            double total = 0.0;
            // The const view keeps the loop from detaching the map.
            for (double score : std::as_const(row.scores))
                total += score;
            // A learner without marks gets 0 rather than 0/0, whose NaN would break the comparison
            // the sort depends on.
            row.mean = row.scores.isEmpty() ? 0.0 : total / double(row.scores.size());
        }
        // Highest mean first. Equal means keep their reading order and still take separate
        // positions: 71.5, 71.5 and 60 become 1, 2 and 3.
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return rows.value(a).mean > rows.value(b).mean; });
        const QString size = QString::number(order.size());
        int composed = 0;
        for (int position = 0; position < order.size(); ++position) {
            const Row &row = rows[order.at(position)];
            QStringList tokens;
            // The map iterates in subject order, so these are the first six subjects by name, not
            // the best six. Mathematics at 72 with rubric ME1 gives MATH:72ME1.
            for (auto it = row.scores.cbegin(); it != row.scores.cend() && tokens.size() < 6; ++it)
                tokens << QStringLiteral("%1:%2%3").arg(it.key().left(4).toUpper(),
                                                        QString::number(it.value(), 'f', 0),
                                                        row.rubrics.value(it.key()));
            // All nine values go in through one arg() call, so a percent sign inside a name is not
            // taken for a placeholder. The second percent sign after the mean is literal.
            QString message = QStringLiteral("%1 %2 Results: %3 (%4) Mean %5% (%6) Pos %7/%8. %9")
                                  .arg(QStringLiteral("Bench School"), kTerm, row.name, row.admission,
                                       QString::number(row.mean, 'f', 1), QStringLiteral("ME1"),
                                       QString::number(position + 1), size, tokens.join(QLatin1Char(' ')));
            // Adding 50 before the division rounds to the nearest whole unit: 12349 prints 123 and
            // 12350 prints 124.
            if (row.balance > 1)
                message += QStringLiteral(" | Fee Bal: KES %L1").arg((row.balance + 50) / 100);
            // Locked slips and those without a phone are still composed in full; they are only
            // left out of this count.
            composed += int(!row.locked && !row.phone.isEmpty() && !message.isEmpty());
        }
        // Not a slip count: 300 learners with 280 countable slips return 580. The benchmark
        // ignores the result.
        return composed + int(order.size());
    }

private:
    RawStatement m_learners;
    RawStatement m_marks;
    RawStatement m_threshold;
};

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    nameBenchApplication();
    // The first command-line argument changes the class size. The other learners get grades 2 to 9
    // from 2 + id % 8, so none of them falls into the measured grade.
    const int classSize = intArgument(argc, argv, 1, 300);
    Report report(QStringLiteral("result_slips"));
    QTemporaryDir folder;
    auto *dbm = DatabaseManager::instance();
    if (!folder.isValid() || !dbm->openDatabase(folder.filePath(QStringLiteral("school.sqlite3")))) return 1;
    // 2,000 learners (the first classSize in Grade 1), nine subjects x 3 exam types x 3 terms x 2
    // years each, and an invoice and a payment for every learner.
    if (!fillSlipsSchool(dbm,
                         {.learners = 2000,
                          .classSize = classSize,
                          .classGrade = kGrade,
                          .otherGrade = [](int id) { return QStringLiteral("Grade %1").arg(2 + id % 8); },
                          .years = {QStringLiteral("2025"), QStringLiteral("2026")},
                          .terms = 3,
                          .payments = true}))
        return 1;
    report.note(QStringLiteral("result slips: a %1-learner grade of a 2,000-learner school").arg(classSize));
    RawSlips raw(sqliteHandle(dbm->database()));
    if (!raw.ok()) return 1;
    // Set again by each round of the program's side; the last count goes into the report's label.
    int slips = 0;
    // Seven rounds, with the raw side passed first as the anchor.
    const Paired compose = interleave(
        7, [&] { raw.compose(); },
        [&] {
            // Reading the results is inside the timed part, as the raw side's queries are.
            const ClassResults results =
                dbm->buildClassResults(kGrade, QString(), kTerm, kYear, QString(), QString()).value();
            slips = int(composeResultSlipRows(results, QStringLiteral("Bench School"), kTerm,
                                              ResultSlipOptions(), QStringLiteral("KES"))
                            .size());
        });
    report.compare(QStringLiteral("result slips composed, %1 learners").arg(slips),
                   QStringLiteral("raw SQLite: learners, balances, marks; slips composed plainly"), compose,
                   Goal::underMs(100.0));
    dbm->closeDatabase();
    return report.exitCode();
}
