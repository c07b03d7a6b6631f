// Times the learner register and mark saving on a generated school: the full register read
// with every balance computed, the one-learner read that pages use per action, and the
// rate at which marks are stored (each with its graded row and audit entry).

#include "core/database/DatabaseManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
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

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("QuelloraBench"));
    const int learners = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2000;
    const int feeRows = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 60000;
    const int marks = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 10000;
    QTextStream out(stdout);

    QTemporaryDir dir;
    auto *dbm = DatabaseManager::instance();
    if (learners < 1 || !dbm->openDatabase(dir.filePath(QStringLiteral("school.sqlite3")))) {
        out << "cannot create the bench database" << Qt::endl;
        return 1;
    }

    {
        QSqlDatabase db = dbm->database();
        db.transaction();
        QSqlQuery student(db);
        student.prepare(QStringLiteral(
            "INSERT INTO students (id, admission_no, full_name, gender, dob, nemis_upi, grade_level, stream, "
            "pathway, boarding_status, guardian_name, guardian_phone, guardian_email, created_at) "
            "VALUES (?, ?, ?, 'Female', '2014-01-01', '', ?, ?, '', 'Day', 'Guardian', '0700000000', '', "
            "'2026-01-01T08:00:00')"));
        const QStringList streams = {QStringLiteral("East"), QStringLiteral("West"), QStringLiteral("North")};
        for (int id = 1; id <= learners; ++id) {
            student.addBindValue(id);
            student.addBindValue(QStringLiteral("ADM-%1").arg(id, 5, 10, QLatin1Char('0')));
            student.addBindValue(QStringLiteral("Learner %1").arg(id));
            student.addBindValue(QStringLiteral("Grade %1").arg(1 + id % 9));
            student.addBindValue(streams.at(id % 3));
            student.exec();
        }
        QSqlQuery fee(db);
        fee.prepare(QStringLiteral(
            "INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, payment_method, "
            "reference_code, amount, term, academic_year, tx_date, recorded_by) "
            "VALUES (?, ?, ?, 'Tuition', 'Cash', '', ?, 'Term 1', '2026', '2026-01-10', 'Bursar')"));
        for (int row = 0; row < feeRows; ++row) {
            fee.addBindValue(QStringLiteral("R-%1").arg(row));
            fee.addBindValue(1 + row % learners);
            fee.addBindValue(row % 3 == 0 ? QStringLiteral("INVOICE") : QStringLiteral("PAYMENT"));
            fee.addBindValue(double(1000 + row % 7000));
            fee.exec();
        }
        db.commit();
        QSqlQuery(db).exec(QStringLiteral("ANALYZE"));
    }

    QElapsedTimer timer;
    int listed = 0;
    std::vector<double> fullReads;
    for (int run = 0; run < 9; ++run) {
        timer.start();
        listed = int(dbm->fetchStudents(QString(), QString(), QString()).size());
        fullReads.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double fullMs = medianMs(fullReads);

    const int lookups = 2000;
    timer.start();
    int found = 0;
    for (int i = 0; i < lookups; ++i)
        found += dbm->fetchStudentById(1 + (i * 37) % learners).id > 0 ? 1 : 0;
    const double oneMs = timer.nsecsElapsed() / 1e6 / lookups;

    timer.start();
    int saved = 0;
    for (int i = 0; i < marks; ++i) {
        AssessmentRecord mark;
        mark.student_id = 1 + i % learners;
        mark.subject = QStringLiteral("Subject %1").arg(i % 12);
        mark.score = double((i * 13) % 101);
        mark.term = QStringLiteral("Term 1");
        saved += dbm->saveAssessment(mark) ? 1 : 0;
    }
    const double saveSeconds = timer.nsecsElapsed() / 1e9;

    out << "school: " << learners << " learners, " << feeRows << " fee rows" << Qt::endl;
    out << "fetchStudents (no filter, " << listed << " rows): median " << QString::number(fullMs, 'f', 2)
        << " ms over 9 runs (target under 60 ms)" << Qt::endl;
    out << "fetchStudentById: " << QString::number(oneMs, 'f', 3) << " ms each over " << found << " reads, "
        << QString::number(fullMs / oneMs, 'f', 1) << "x faster than the full read (target at least 20x)"
        << Qt::endl;
    out << "saveAssessment: " << saved << " marks in " << QString::number(saveSeconds, 'f', 2) << " s, "
        << QString::number(saved / saveSeconds, 'f', 0) << " marks/s" << Qt::endl;
    dbm->closeDatabase();
    return 0;
}
