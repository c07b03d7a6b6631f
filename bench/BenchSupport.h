// What the benches have in common: the median they report, the principal they act as, and a
// school written straight through prepared statements. The seeding goes around the production
// writers on purpose: those check and audit every row, and a bench times what comes after.
#pragma once

#include "core/accounts/UserRecord.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace quellora::bench {

// One sample, never an average, so that a single slow run caught by the scheduler does not
// move the figure; with an even count the upper of the two middle samples.
inline double medianMs(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Must run before the QApplication is built, which is when the platform is read; a platform
// the caller chose is kept so that a bench can still be watched on a real display.
inline void preferOffscreenPlatform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// A count or size from the command line, so a bench can be run smaller or larger than its default.
inline int intArgument(int argc, char *argv[], int index, int fallback) {
    return argc > index ? QString::fromLocal8Bit(argv[index]).toInt() : fallback;
}

// The settings and data folders follow the name: a bench never reads or writes a real install's.
inline void nameBenchApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("QuelloraBench"));
}

inline UserRecord benchPrincipal() {
    UserRecord principal;
    principal.id = 1;
    principal.username = QStringLiteral("principal");
    principal.fullName = QStringLiteral("Bench Principal");
    principal.role = QStringLiteral("Principal");
    return principal;
}

// The defaults are a plain day scholar; a bench names only the columns its figures depend on.
// Blank columns hold an empty string, not a null one: Qt binds a null QString as NULL, which the
// NOT NULL columns refuse.
struct Learner {
    int id = 0;
    QString admissionNo;
    QString fullName;
    QString grade;
    QString stream;
    QString gender = QStringLiteral("Female");
    QString dob = QStringLiteral("2014-01-01");
    QString upi = QStringLiteral("");
    QString boarding = QStringLiteral("Day");
    QString guardian = QStringLiteral("Guardian");
    QString guardianPhone = QStringLiteral("0700000000");
    QString createdAt = QStringLiteral("2026-01-01T08:00:00");
};

struct Mark {
    int studentId = 0;
    QString subject;
    QString term = QStringLiteral("Term 1");
    QString year = QStringLiteral("2026");
    QString examType;
    double score = 0.0;
    QString competency = QStringLiteral("");
    QString remarks = QStringLiteral("");
};

struct FeeEntry {
    QString receiptNo;
    int studentId = 0;
    QString type;
    double amount = 0.0;
    QString votehead = QStringLiteral("Tuition");
    QString method = QStringLiteral("Cash");
    QString date = QStringLiteral("2026-01-10");
};

// Everything goes into one transaction: row by row in autocommit, a school-sized fill takes
// minutes instead of seconds.
class SchoolSeeder {
public:
    explicit SchoolSeeder(QSqlDatabase db) : m_db(db), m_learner(db), m_mark(db), m_fee(db) {
        m_db.transaction();
        m_learner.prepare(QStringLiteral(
            "INSERT INTO students (id, admission_no, full_name, gender, dob, nemis_upi, grade_level, stream, "
            "pathway, boarding_status, guardian_name, guardian_phone, guardian_email, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, '', ?, ?, ?, '', ?)"));
        m_mark.prepare(QStringLiteral(
            "INSERT INTO assessments (student_id, curriculum_id, subject, term, academic_year, exam_type, "
            "score, rubric_level, points, points_real, competency_summary, teacher_remarks, assessed_at) "
            "VALUES (?, 'kenyan_cbc', ?, ?, ?, ?, ?, 'ME1', 6, 6.0, ?, ?, '2026-03-01')"));
        m_fee.prepare(QStringLiteral(
            "INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, payment_method, "
            "reference_code, amount, term, academic_year, tx_date, recorded_by) "
            "VALUES (?, ?, ?, ?, ?, '', ?, 'Term 1', '2026', ?, 'Bursar')"));
    }

    bool addLearner(const Learner &l) {
        return exec(m_learner, {l.id, l.admissionNo, l.fullName, l.gender, l.dob, l.upi, l.grade, l.stream,
                                l.boarding, l.guardian, l.guardianPhone, l.createdAt});
    }

    bool addMark(const Mark &m) {
        return exec(m_mark,
                    {m.studentId, m.subject, m.term, m.year, m.examType, m.score, m.competency, m.remarks});
    }

    bool addFee(const FeeEntry &f) {
        return exec(m_fee, {f.receiptNo, f.studentId, f.type, f.votehead, f.method, f.amount, f.date});
    }

    // A ledger spread evenly over the register, every third row an invoice, so that every
    // learner's balance takes real work to compute.
    bool addFeeLedger(int rows, int learners) {
        for (int row = 0; row < rows; ++row) {
            if (!addFee({.receiptNo = QStringLiteral("R-%1").arg(row),
                         .studentId = 1 + row % learners,
                         .type = row % 3 == 0 ? QStringLiteral("INVOICE") : QStringLiteral("PAYMENT"),
                         .amount = double(1000 + row % 7000)}))
                return false;
        }
        return true;
    }

    bool commit() { return m_db.commit(); }

    // Statistics for the query planner. Not every bench takes them: a plan chosen with them can
    // differ from one chosen without, and each bench keeps to one so its figures compare run to run.
    bool analyze() { return QSqlQuery(m_db).exec(QStringLiteral("ANALYZE")); }

private:
    static bool exec(QSqlQuery &query, std::initializer_list<QVariant> values) {
        for (const QVariant &value : values)
            query.addBindValue(value);
        return query.exec();
    }

    QSqlDatabase m_db;
    QSqlQuery m_learner;
    QSqlQuery m_mark;
    QSqlQuery m_fee;
};

} // namespace quellora::bench
