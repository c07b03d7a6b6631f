// Times openDatabase on a large existing school file: the schema procedure runs at every
// open, so its cost on a full-sized file is what every start-up pays.

#include "core/database/DatabaseManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVariant>

#include <algorithm>

using namespace quellora;

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const int learners = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 50000;
    const int marksPerLearner = 20;
    QTextStream out(stdout);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.sqlite3"));
    auto *dbm = DatabaseManager::instance();
    if (!dbm->openDatabase(path)) {
        out << "cannot create " << path << Qt::endl;
        return 1;
    }

    QElapsedTimer fill;
    fill.start();
    {
        QSqlDatabase db = dbm->database();
        db.transaction();
        QSqlQuery student(db);
        student.prepare(
            QStringLiteral("INSERT INTO students (id, admission_no, full_name, gender, dob, nemis_upi, "
                           "grade_level, stream, pathway, "
                           "boarding_status, guardian_name, guardian_phone, guardian_email, created_at) "
                           "VALUES (?, ?, ?, 'F', '2014-01-01', '', ?, 'East', '', 'Day', 'Guardian', "
                           "'0700000000', '', '2026-01-01')"));
        QSqlQuery mark(db);
        mark.prepare(QStringLiteral(
            "INSERT INTO assessments (student_id, curriculum_id, subject, term, academic_year, exam_type, "
            "score, "
            "rubric_level, points, competency_summary, teacher_remarks, assessed_at) "
            "VALUES (?, 'kenyan_cbc', ?, 'Term 1', '2026', 'End Term', ?, 'ME1', 6, '', '', '2026-03-01')"));
        for (int id = 1; id <= learners; ++id) {
            student.addBindValue(id);
            student.addBindValue(QStringLiteral("ADM-%1").arg(id, 6, 10, QLatin1Char('0')));
            student.addBindValue(QStringLiteral("Learner %1").arg(id));
            student.addBindValue(QStringLiteral("Grade %1").arg(1 + id % 9));
            student.exec();
            for (int m = 0; m < marksPerLearner; ++m) {
                mark.addBindValue(id);
                mark.addBindValue(QStringLiteral("Subject %1").arg(m));
                mark.addBindValue(double((id * 7 + m * 13) % 101));
                mark.exec();
            }
        }
        db.commit();
    }
    out << "filled " << learners << " learners and " << learners * marksPerLearner << " marks in "
        << fill.elapsed() << " ms" << Qt::endl;
    dbm->closeDatabase();

    QList<qint64> times;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        if (!dbm->openDatabase(path)) return 1;
        times << timer.nsecsElapsed() / 1000;
        dbm->closeDatabase();
    }
    std::sort(times.begin(), times.end());
    out << "openDatabase on the large file: median " << times.at(times.size() / 2) / 1000.0 << " ms, best "
        << times.first() / 1000.0 << " ms, worst " << times.last() / 1000.0
        << " ms (target: well under 200 ms)" << Qt::endl;
    return 0;
}
