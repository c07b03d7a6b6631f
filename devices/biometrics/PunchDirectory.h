#pragma once

#include "core/database/Fetched.h"
#include "core/devices/DeviceRecords.h"
#include "core/staff/StaffRecords.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quellora {

class DatabaseManager;

// Who a punch can belong to. For a sync of thousands of punches the enrolments and learners
// are read once and looked up by hash, an auto-enrolment made on the way added in place; a
// single punch (a scanned card, a typed id) asks the database for just what it needs, and
// reads the whole register only for the number and name guesses. Staff are read when a punch
// gets that far.
class PunchDirectory {
public:
    enum class Mode { SinglePunch, WholeLog };
    PunchDirectory(DatabaseManager &database, Mode mode);

    // The first enrolment, in the register's order, whose device user id or (non-empty)
    // template equals the id text, without regard to case; null when none.
    const BiometricEnrollmentRecord *enrolmentByIdentifier(const QString &idText);
    const BiometricEnrollmentRecord *enrolmentByCard(const QString &idText);
    // The first learner whose admission number or UPI is one of the codes in the id text,
    // each code compared whole.
    const LearnerCode *learnerByPrintedCode(const QString &idText);
    const StaffRecord *staffByNumber(const QString &idText);
    // The first learner whose id is the PIN or whose admission number ends with the suffix.
    const LearnerCode *learnerByPin(int pin, const QString &suffix);
    const LearnerCode *learnerByName(const QString &probe);

    void addEnrolment(const BiometricEnrollmentRecord &enrolment);
    // Why the first of the enrolments, learners or staff a look-up needed could not be read;
    // empty when all were.
    const QString &readFailure() const { return m_readFailure; }

    // The codes a scanned or typed text names: the whole text and its parts between separators,
    // normalised; empty ones left out.
    static QStringList codesIn(const QString &text);

private:
    struct NamedLearner {
        QString lowerName;
        QStringList pieces;
    };

    static int firstIndex(const QHash<QString, int> &map, const QString &key);
    void noteFailure(const QString &why);
    // A single punch's enrolment look-up, kept for the pointer returned.
    const BiometricEnrollmentRecord *
    singleEnrolment(const Fetched<std::optional<BiometricEnrollmentRecord>> &found);
    void readEnrolments();
    void readLearners();

    DatabaseManager &m_database;
    Mode m_mode;
    bool m_learnersRead = false;
    // The answer of a single punch's own look-up, which the pointers returned point into.
    BiometricEnrollmentRecord m_foundEnrolment;
    LearnerCode m_foundLearner;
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
    QString m_readFailure;
};

} // namespace quellora
