#pragma once

// What the document tests share beyond reading the PDF: a learner with every field a slip or a
// certificate prints, and the check that a writer refused cleanly.

#include "core/academics/ReportCardStore.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/Clock.h"
#include "core/util/Money.h"
#include "support/TestDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace quellora::test {

// 1 March 2026, mid-morning in the school's zone: numbers carry "2026", dates "2026-03-01".
inline QDateTime schoolDay() {
    return QDateTime(QDate(2026, 3, 1), QTime(10, 0));
}

// A fresh school for each test function (open in init, close in cleanup), with the currency
// loaded the way the documents print money. Given a moment, the clock stands there while the
// school is open, so dates and serials on the page are the test's own.
class DocumentSchool {
public:
    explicit DocumentSchool(const QDateTime &moment = QDateTime()) : m_moment(moment) {}

    bool open() {
        if (m_moment.isValid()) Clock::pin(m_moment);
        m_database = std::make_unique<ScratchDatabase>();
        if (!m_database->ok()) return false;
        LocalizationManager::instance()->loadLocaleSettings();
        return true;
    }
    void close() {
        m_database.reset();
        if (m_moment.isValid()) Clock::unpin();
    }

private:
    QDateTime m_moment;
    std::unique_ptr<ScratchDatabase> m_database;
};

// Learner number n: "ADM-000n", in Grade 7 North, with a guardian and a balance of 12,500.50
// plus n cents, so each learner's figures tell them apart.
inline StudentRecord sampleLearner(int n) {
    StudentRecord record;
    record.id = n;
    record.admission_no = QStringLiteral("ADM-%1").arg(n, 4, 10, QLatin1Char('0'));
    record.full_name = QStringLiteral("Learner Number %1").arg(n);
    record.grade_level = QStringLiteral("Grade 7");
    record.stream = QStringLiteral("North");
    record.guardian_name = QStringLiteral("Guardian %1").arg(n);
    record.guardian_phone = QStringLiteral("0700 000 %1").arg(n, 3, 10, QLatin1Char('0'));
    record.balance = Money::fromCents(1250050 + n);
    return record;
}

// A card of the learner's marks naming the learner's class as it stands, as the store gives it
// for a term of the school's current year.
inline ReportCardData cardOf(const StudentRecord &learner, const QList<AssessmentRecord> &marks) {
    return {learner, marks, PeriodClass{true, learner.grade_level, learner.stream, false}};
}

inline QList<StudentRecord> sampleLearners(int count) {
    QList<StudentRecord> list;
    for (int i = 1; i <= count; ++i)
        list << sampleLearner(i);
    return list;
}

// What a writer that should refuse did instead: succeed, report another text, succeed when
// asked without an out-parameter, or leave anything in folder. Empty when it refused cleanly.
inline QString refusalFindings(const std::function<bool(QString *)> &write, const QString &expectedError,
                               const QString &folder) {
    QStringList findings;
    QString error;
    if (write(&error)) findings << QStringLiteral("written");
    if (error != expectedError) findings << QStringLiteral("error: ") + error;
    if (write(nullptr)) findings << QStringLiteral("written without an out-parameter");
    const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (!left.isEmpty()) findings << QStringLiteral("left behind: ") + left.join(QLatin1Char(' '));
    return findings.join(QLatin1Char('\n'));
}

} // namespace quellora::test
