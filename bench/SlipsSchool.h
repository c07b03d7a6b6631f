// The school the result slip benches seed: one grade's class among the other learners, every
// learner marked in the school's subjects under three exam types for the periods asked, with a
// guardian's phone and the term's invoice.
#pragma once

#include "bench/BenchSupport.h"
#include "core/database/DatabaseManager.h"

#include <QStringList>

#include <functional>

namespace quellora::bench {

struct SlipsSchool {
    int learners = 0;
    // The first classSize learners are of classGrade, over two streams.
    int classSize = 0;
    QString classGrade;
    // The grade of every other learner, by id.
    std::function<QString(int id)> otherGrade;
    QStringList years;
    int terms = 1;
    // A payment of up to 28,000 besides each invoice.
    bool payments = false;
};

inline bool fillSlipsSchool(DatabaseManager *dbm, const SlipsSchool &shape) {
    SchoolSeeder seeder(dbm->database());
    const QStringList examTypes = {QStringLiteral("Opener Exam"), QStringLiteral("Mid-Term CAT"),
                                   QStringLiteral("End-Term Exam")};
    for (int id = 1; id <= shape.learners; ++id) {
        Learner learner = schoolLearner(id);
        learner.grade = id <= shape.classSize ? shape.classGrade : shape.otherGrade(id);
        learner.stream = id % 2 ? QStringLiteral("East") : QStringLiteral("West");
        learner.guardianPhone = QStringLiteral("07%1").arg(id, 8, 10, QLatin1Char('0'));
        if (!seeder.addLearner(learner)) return false;
        for (const QString &year : shape.years)
            for (int term = 1; term <= shape.terms; ++term)
                for (const QString &type : examTypes)
                    for (int s = 0; s < schoolSubjects().size(); ++s)
                        if (!seeder.addMark({.studentId = id,
                                             .subject = schoolSubjects().at(s),
                                             .term = QStringLiteral("Term %1").arg(term),
                                             .year = year,
                                             .examType = type,
                                             .score = double((id * 7 + s * 13 + term) % 101)}))
                            return false;
        if (!seeder.addFee({QStringLiteral("INV-%1").arg(id), id, QStringLiteral("INVOICE"), 30000.0}))
            return false;
        if (shape.payments && !seeder.addFee({QStringLiteral("RCP-%1").arg(id), id, QStringLiteral("PAYMENT"),
                                              double(id % 40) * 700.0}))
            return false;
    }
    seeder.commit();
    analyzeSchool(dbm->database());
    return true;
}

} // namespace quellora::bench
