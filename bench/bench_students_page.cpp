// The students page on a school-sized register (2,000 learners, 60,000 fee rows), drawn
// offscreen, against raw SQLite running the page's register statement on the same connection:
// a refresh of the whole register, a search for a word letter by letter (each step as a search
// the page runs once typing pauses) and the clearing of the box. A word typed in one burst must
// read the register once, not once per letter.

#include "bench/BenchSupport.h"
#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SqliteHandle.h"
#include "ui/pages/students/StudentsPage.h"
#include "ui/shell/StyleKit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace quellora;
using namespace quellora::bench;

namespace {

bool seed(QSqlDatabase db, int learners, int feeRows) {
    SchoolSeeder seeder(db);
    const QStringList streams = {QStringLiteral("East"), QStringLiteral("West"), QStringLiteral("North")};
    const QStringList names = {QStringLiteral("Achieng"), QStringLiteral("Wanjiru"),
                               QStringLiteral("Kiprono"), QStringLiteral("Mwangi"),
                               QStringLiteral("Otieno"),  QStringLiteral("Kamau")};
    for (int id = 1; id <= learners; ++id) {
        if (!seeder.addLearner(
                {.id = id,
                 .admissionNo = QStringLiteral("ADM-%1").arg(id, 5, 10, QLatin1Char('0')),
                 .fullName = QStringLiteral("%1 %2 %3").arg(names.at(id % 6), names.at((id / 6) % 6)).arg(id),
                 .grade = QStringLiteral("Grade %1").arg(1 + id % 9),
                 .stream = streams.at(id % 3),
                 .upi = QStringLiteral("UPI-%1").arg(id),
                 .boarding = QStringLiteral("Day Scholar"),
                 .guardian = QStringLiteral("Guardian %1").arg(id),
                 .guardianPhone = QStringLiteral("+2547%1").arg(10000000 + id)}))
            return false;
    }
    return seeder.addFeeLedger(feeRows, learners) && seeder.commit() && seeder.analyze();
}

// The page's register statement, search included.
const QString kRegister = QStringLiteral(
    "SELECT s.id, s.admission_no, s.full_name, s.gender, s.dob, s.nemis_upi, s.grade_level, s.stream, "
    "s.pathway, s.boarding_status, s.guardian_name, s.guardian_phone, s.guardian_email, s.status, "
    "COALESCE((SELECT SUM(CAST(ROUND(f.amount * 100) AS INTEGER) * CASE WHEN f.tx_type = 'INVOICE' THEN 1 "
    "ELSE -1 END) FROM fee_transactions f WHERE f.student_id = s.id), 0) AS balance_cents, "
    "s.enrollment_type, s.previous_school, s.transfer_letter_no, s.curriculum, s.medical_conditions, "
    "s.emergency_phone, s.fee_locked, s.curriculum_id, s.transfer_notes, s.blood_group, s.allergies_notes, "
    "s.admission_date, s.birth_cert_no, s.knec_assessment_no FROM students s WHERE 1=1");

} // namespace

int main(int argc, char *argv[]) {
    preferOffscreenPlatform();
    QApplication app(argc, argv);
    nameBenchApplication();
    const int learners = intArgument(argc, argv, 1, 2000);
    const int feeRows = intArgument(argc, argv, 2, 60000);
    Report report(QStringLiteral("students_page"));

    QTemporaryDir dir;
    auto *dbm = DatabaseManager::instance();
    if (learners < 1 || !dbm->openDatabase(dir.filePath(QStringLiteral("school.sqlite3"))) ||
        !seed(dbm->database(), learners, feeRows)) {
        report.note(QStringLiteral("cannot create the bench database"));
        return 1;
    }
    dbm->setCurrentUser(benchPrincipal());
    sqlite3 *raw = sqliteHandle(dbm->database());

    applyLightTheme(&app);
    StudentsPage page;
    page.resize(1366, 760);
    page.show();
    QApplication::processEvents();
    auto *search = page.findChild<QLineEdit *>(QStringLiteral("studentSearch"));

    RawStatement whole(raw, kRegister + QStringLiteral(" ORDER BY s.admission_no ASC"));
    const Paired refresh = interleave(
        9, [&] { whole.run(); },
        [&] {
            page.refreshTable();
            QApplication::processEvents();
        });
    report.compare(QStringLiteral("refreshTable, whole register drawn (%1 learners)")
                       .arg(page.displayedStudents().size()),
                   QStringLiteral("raw SQLite, the register statement"), refresh,
                   Goal::underMs(50.0).andRatioAtMost(3.0));

    // Each step of the word as the page searches it when typing pauses.
    const QString word = QStringLiteral("Wanjiru");
    RawStatement narrowed(
        raw, kRegister + QStringLiteral(" AND (s.full_name LIKE :search OR s.admission_no LIKE :search OR "
                                        "s.nemis_upi LIKE :search OR s.stream LIKE :search OR "
                                        "s.guardian_phone LIKE :search) ORDER BY s.admission_no ASC"));
    Paired keys;
    for (int round = 0; round < 3; ++round) {
        search->clear();
        QApplication::processEvents();
        for (qsizetype n = 1; n <= word.size(); ++n) {
            narrowed.bind(":search", QStringLiteral("%%1%").arg(word.left(n)));
            const auto anchor = [&] { narrowed.run(); };
            const auto path = [&] {
                search->setText(word.left(n));
                QApplication::processEvents();
            };
            if (n % 2) {
                keys.anchor.ms.push_back(elapsedMs(anchor));
                keys.path.ms.push_back(elapsedMs(path));
            } else {
                keys.path.ms.push_back(elapsedMs(path));
                keys.anchor.ms.push_back(elapsedMs(anchor));
            }
        }
    }
    report.compare(QStringLiteral("search of \"%1\", one step").arg(word),
                   QStringLiteral("raw SQLite, the register statement with the search"), keys,
                   Goal::underMs(50.0).andRatioAtMost(3.0));

    // Back to the whole register from a one-letter search; the letter is set before the timer.
    Paired cleared;
    for (int round = 0; round < 5; ++round) {
        search->setText(QStringLiteral("W"));
        QApplication::processEvents();
        const auto path = [&] {
            search->clear();
            QApplication::processEvents();
        };
        if (round % 2) {
            cleared.path.ms.push_back(elapsedMs(path));
            cleared.anchor.ms.push_back(elapsedMs([&] { whole.run(); }));
        } else {
            cleared.anchor.ms.push_back(elapsedMs([&] { whole.run(); }));
            cleared.path.ms.push_back(elapsedMs(path));
        }
    }
    report.compare(QStringLiteral("clearing a one-letter search"),
                   QStringLiteral("raw SQLite, the register statement"), cleared,
                   Goal::underMs(50.0).andRatioAtMost(3.0));

    // The word typed key by key in one burst: how many times the page read the register,
    // counted as its statements against those of one search.
    search->clear();
    QApplication::processEvents();
    int oneSearch = 0, typed = 0;
    {
        const SqliteStatementCounter counter(dbm->database());
        search->setText(word);
        oneSearch = counter.statements();
    }
    search->clear();
    QApplication::processEvents();
    {
        const SqliteStatementCounter counter(dbm->database());
        for (const QChar c : word) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(search, &press);
        }
        QElapsedTimer settle;
        settle.start();
        while (page.displayedStudents().size() == learners && settle.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        typed = counter.statements();
    }
    report.value(QStringLiteral("register reads for \"%1\" typed in one burst").arg(word),
                 oneSearch > 0 ? double(typed) / oneSearch : -1.0, QStringLiteral("reads"), 1.0);
    dbm->closeDatabase();
    return report.exitCode();
}
