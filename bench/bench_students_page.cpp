// Times what one keystroke in the students page's search box costs on a school-sized register:
// the register read with balances, the teacher scope, the model reset and the table's column
// sizing, drawn offscreen. Also a typed word, letter by letter, and the clearing of the box.

#include "core/database/DatabaseManager.h"
#include "ui/pages/students/StudentsPage.h"
#include "ui/shell/StyleKit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVariant>

#include <algorithm>
#include <vector>

using namespace quellora;

namespace {

double medianMs(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

bool seed(QSqlDatabase db, int learners, int feeRows) {
    db.transaction();
    QSqlQuery student(db);
    student.prepare(QStringLiteral(
        "INSERT INTO students (id, admission_no, full_name, gender, dob, nemis_upi, grade_level, stream, "
        "pathway, boarding_status, guardian_name, guardian_phone, guardian_email, created_at) "
        "VALUES (?, ?, ?, 'Female', '2014-01-01', ?, ?, ?, '', 'Day Scholar', ?, ?, '', "
        "'2026-01-01T08:00:00')"));
    const QStringList streams = {QStringLiteral("East"), QStringLiteral("West"), QStringLiteral("North")};
    const QStringList names = {QStringLiteral("Achieng"), QStringLiteral("Wanjiru"),
                               QStringLiteral("Kiprono"), QStringLiteral("Mwangi"),
                               QStringLiteral("Otieno"),  QStringLiteral("Kamau")};
    for (int id = 1; id <= learners; ++id) {
        student.addBindValue(id);
        student.addBindValue(QStringLiteral("ADM-%1").arg(id, 5, 10, QLatin1Char('0')));
        student.addBindValue(
            QStringLiteral("%1 %2 %3").arg(names.at(id % 6), names.at((id / 6) % 6)).arg(id));
        student.addBindValue(QStringLiteral("UPI-%1").arg(id));
        student.addBindValue(QStringLiteral("Grade %1").arg(1 + id % 9));
        student.addBindValue(streams.at(id % 3));
        student.addBindValue(QStringLiteral("Guardian %1").arg(id));
        student.addBindValue(QStringLiteral("+2547%1").arg(10000000 + id));
        if (!student.exec()) return false;
    }
    QSqlQuery fee(db);
    fee.prepare(QStringLiteral(
        "INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, "
        "payment_method, reference_code, amount, term, academic_year, tx_date, recorded_by) "
        "VALUES (?, ?, ?, 'Tuition', 'Cash', '', ?, 'Term 1', '2026', '2026-01-10', 'Bursar')"));
    for (int row = 0; row < feeRows; ++row) {
        fee.addBindValue(QStringLiteral("R-%1").arg(row));
        fee.addBindValue(1 + row % learners);
        fee.addBindValue(row % 3 == 0 ? QStringLiteral("INVOICE") : QStringLiteral("PAYMENT"));
        fee.addBindValue(double(1000 + row % 7000));
        if (!fee.exec()) return false;
    }
    return db.commit() && QSqlQuery(db).exec(QStringLiteral("ANALYZE"));
}

} // namespace

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("QuelloraBench"));
    const int learners = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2000;
    const int feeRows = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 60000;
    QTextStream out(stdout);

    QTemporaryDir dir;
    auto *dbm = DatabaseManager::instance();
    if (learners < 1 || !dbm->openDatabase(dir.filePath(QStringLiteral("school.sqlite3"))) ||
        !seed(dbm->database(), learners, feeRows)) {
        out << "cannot create the bench database" << Qt::endl;
        return 1;
    }
    UserRecord principal;
    principal.id = 1;
    principal.role = QStringLiteral("Principal");
    dbm->setCurrentUser(principal);

    applyLightTheme(&app);
    StudentsPage page;
    page.resize(1366, 760);
    page.show();
    QApplication::processEvents();
    auto *search = page.findChild<QLineEdit *>(QStringLiteral("studentSearch"));

    QElapsedTimer timer;
    std::vector<double> reads;
    for (int run = 0; run < 9; ++run) {
        timer.start();
        dbm->fetchStudentsForUser(principal, QString(), QStringLiteral("All Grades"),
                                  QStringLiteral("All Streams"), QStringLiteral("All Statuses"));
        reads.push_back(timer.nsecsElapsed() / 1e6);
    }

    std::vector<double> full;
    for (int run = 0; run < 9; ++run) {
        timer.start();
        page.refreshTable();
        QApplication::processEvents();
        full.push_back(timer.nsecsElapsed() / 1e6);
    }

    // A word typed letter by letter: each keystroke refreshes, and the list narrows as it goes.
    const QString word = QStringLiteral("Wanjiru");
    std::vector<double> keys;
    for (int run = 0; run < 3; ++run) {
        search->clear();
        QApplication::processEvents();
        for (qsizetype n = 1; n <= word.size(); ++n) {
            timer.start();
            search->setText(word.left(n));
            QApplication::processEvents();
            keys.push_back(timer.nsecsElapsed() / 1e6);
        }
    }
    const double worstKey = *std::max_element(keys.begin(), keys.end());

    std::vector<double> cleared;
    for (int run = 0; run < 5; ++run) {
        search->setText(QStringLiteral("W"));
        QApplication::processEvents();
        timer.start();
        search->clear();
        QApplication::processEvents();
        cleared.push_back(timer.nsecsElapsed() / 1e6);
    }

    out << "school: " << learners << " learners, " << feeRows << " fee rows; page lists "
        << page.displayedStudents().size() << Qt::endl;
    out << "register read alone (fetchStudentsForUser): median " << QString::number(medianMs(reads), 'f', 2)
        << " ms" << Qt::endl;
    out << "refreshTable, whole register drawn: median " << QString::number(medianMs(full), 'f', 2)
        << " ms over 9 runs" << Qt::endl;
    out << "one keystroke of \"" << word << "\": median " << QString::number(medianMs(keys), 'f', 2)
        << " ms, worst " << QString::number(worstKey, 'f', 2) << " ms over " << keys.size() << " keystrokes"
        << Qt::endl;
    out << "clearing the search (back to the whole register): median "
        << QString::number(medianMs(cleared), 'f', 2)
        << " ms (a keystroke under about 100 ms feels immediate)" << Qt::endl;
    dbm->closeDatabase();
    return 0;
}
