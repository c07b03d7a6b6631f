#pragma once

#include "core/devices/DeviceRecords.h"
#include "core/staff/StaffRecords.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace quellora {

class DatabaseManager;

// Who a punch can belong to: the enrolments, the learners and (read only when a punch gets
// that far) the staff, read once and looked up by hash. A sync of thousands of punches reads
// them once instead of once a punch; an auto-enrolment made on the way is added in place.
class PunchDirectory {
public:
    explicit PunchDirectory(DatabaseManager &database);

    // The first enrolment, in the register's order, whose device user id or (non-empty)
    // template equals the id text, without regard to case; null when none.
    const BiometricEnrollmentRecord *enrolmentByIdentifier(const QString &idText) const;
    const BiometricEnrollmentRecord *enrolmentByCard(const QString &idText) const;
    // The first learner whose admission number or UPI is one of the codes in the id text,
    // each code compared whole.
    const LearnerCode *learnerByPrintedCode(const QString &idText) const;
    const StaffRecord *staffByNumber(const QString &idText);
    // The first learner whose id is the PIN or whose admission number ends with the suffix.
    const LearnerCode *learnerByPin(int pin, const QString &suffix) const;
    const LearnerCode *learnerByName(const QString &probe) const;

    void addEnrolment(const BiometricEnrollmentRecord &enrolment);

    // The codes a scanned or typed text names: the whole text and its parts between separators,
    // normalised; empty ones left out.
    static QStringList codesIn(const QString &text);

private:
    struct NamedLearner {
        QString lowerName;
        QStringList pieces;
    };

    static int firstIndex(const QHash<QString, int> &map, const QString &key);

    DatabaseManager &m_database;
    QList<BiometricEnrollmentRecord> m_enrolments;
    QHash<QString, int> m_enrolmentByUser;
    QHash<QString, int> m_enrolmentByTemplate;
    QHash<QString, int> m_enrolmentByCard;
    QList<LearnerCode> m_learners;
    QList<NamedLearner> m_names;
    QHash<QString, int> m_learnerByCode;
    QHash<int, int> m_learnerById;
    QHash<QString, int> m_learnerByTail;
    bool m_staffRead = false;
    QList<StaffRecord> m_staff;
    QHash<QString, int> m_staffByNumber;
};

} // namespace quellora
