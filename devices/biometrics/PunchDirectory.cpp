/*
 * Matches the id text of a punch to an enrolment, a learner or a staff member. In WholeLog mode
 * the constructor loads the lists and builds hash maps from a folded or normalised key to a
 * position in the list, and the look-ups then work on those positions. In SinglePunch mode the
 * enrolment and printed-code look-ups query the database and keep the answer in a member. The
 * look-ups return pointers into this object, so they must not outlive it, and a failed read shows
 * up as "no match" plus a text in readFailure.
 */
#include "devices/biometrics/PunchDirectory.h"

#include "core/database/DatabaseManager.h"
#include "core/devices/DeviceStore.h"
#include "core/util/Csv.h"

#include <QRegularExpression>

namespace quellora {

namespace {

// Stored keys and looked-up text must both pass through here, or a difference in case alone would
// make the hash look-up miss.
QString folded(const QString &text) {
    return text.toCaseFolded();
}

// Keeps the first position a key was seen at: the lists are in the order the matching walks.
void remember(QHash<QString, int> &map, const QString &key, int index) {
    // Empty keys are left out, so a record without a card or template can never be found by an
    // empty id text.
    if (!key.isEmpty() && !map.contains(key)) map.insert(key, index);
}

} // namespace

PunchDirectory::PunchDirectory(DatabaseManager &database, Mode mode) : m_database(database), m_mode(mode) {
    // A single punch skips these reads; readLearners then runs only if the PIN or name look-up is
    // reached.
    if (mode == Mode::WholeLog) {
        readEnrolments();
        readLearners();
    }
}

void PunchDirectory::noteFailure(const QString &why) {
    // Only the first reason is kept, and an empty one gets a stock text, because an empty
    // m_readFailure means that every read went well.
    if (m_readFailure.isEmpty())
        m_readFailure = why.isEmpty() ? QStringLiteral("The records could not be read.") : why;
}

void PunchDirectory::readEnrolments() {
    const Fetched<QList<BiometricEnrollmentRecord>> read = m_database.fetchBiometricEnrollments(QString());
    if (!read.ok()) noteFailure(read.why());
    m_enrolments = read.ok() ? read.value() : QList<BiometricEnrollmentRecord>();
    // Sized once: grown a step at a time, a school's worth of keys is hashed again at every step.
    for (QHash<QString, int> *map : {&m_enrolmentByUser, &m_enrolmentByTemplate, &m_enrolmentByCard})
        map->reserve(m_enrolments.size());
    // The maps hold positions in m_enrolments, not copies, so the list must not be reordered or
    // shortened once they are filled.
    for (int i = 0; i < m_enrolments.size(); ++i) {
        const BiometricEnrollmentRecord &e = m_enrolments.at(i);
        remember(m_enrolmentByUser, folded(e.device_user_id), i);
        remember(m_enrolmentByTemplate, folded(e.template_hash), i);
        remember(m_enrolmentByCard, folded(e.card_uid), i);
    }
}

void PunchDirectory::readLearners() {
    if (m_learnersRead) return;
    // Set before the read, so a failed read is not tried again for each later punch; the learner
    // list then stays empty and the failure stays noted.
    m_learnersRead = true;
    const Fetched<QList<LearnerCode>> read = m_database.devices().fetchLearnerCodes();
    if (!read.ok()) noteFailure(read.why());
    m_learners = read.ok() ? read.value() : QList<LearnerCode>();
    m_names.reserve(m_learners.size());
    // Each learner can add two keys here, the admission number and the UPI, hence twice the room.
    m_learnerByCode.reserve(2 * m_learners.size());
    m_learnerById.reserve(m_learners.size());
    m_learnerByTail.reserve(m_learners.size());
    for (int i = 0; i < m_learners.size(); ++i) {
        const LearnerCode &l = m_learners.at(i);
        remember(m_learnerByCode, normalizedCode(l.admission_no), i);
        remember(m_learnerByCode, normalizedCode(l.nemis_upi), i);
        if (!m_learnerById.contains(l.id)) m_learnerById.insert(l.id, i);
        // The tail is what follows the last dash: "ADM-2024-0042" is stored under "0042". An
        // admission number without a dash gets no tail entry.
        const qsizetype dash = l.admission_no.lastIndexOf(QLatin1Char('-'));
        if (dash >= 0) remember(m_learnerByTail, l.admission_no.mid(dash + 1), i);
        const QString lower = l.full_name.toLower();
        // Appended for every learner, so that position i in m_names is the same learner as
        // position i in m_learners; learnerByName relies on it.
        m_names.append({lower, lower.split(QLatin1Char(' '), Qt::SkipEmptyParts)});
    }
}

int PunchDirectory::firstIndex(const QHash<QString, int> &map, const QString &key) {
    return map.value(key, -1);
}

const BiometricEnrollmentRecord *
PunchDirectory::singleEnrolment(const Fetched<std::optional<BiometricEnrollmentRecord>> &found) {
    if (!found.ok()) noteFailure(found.why());
    if (!found.ok() || !found.value()) return nullptr;
    // Copied into a member because the fetched result belongs to the caller's expression. The next
    // single-punch enrolment look-up overwrites it, so the pointer returned is good only until
    // then.
    m_foundEnrolment = *found.value();
    return &m_foundEnrolment;
}

const BiometricEnrollmentRecord *PunchDirectory::enrolmentByIdentifier(const QString &idText) {
    if (m_mode == Mode::SinglePunch) {
        return singleEnrolment(m_database.devices().findEnrollment(idText, false));
    }
    const QString key = folded(idText);
    if (key.isEmpty()) return nullptr;
    const int byUser = firstIndex(m_enrolmentByUser, key);
    const int byTemplate = firstIndex(m_enrolmentByTemplate, key);
    int index = byUser;
    // The lower position wins, whichever map it came from, as if the list had been walked once
    // testing both fields. With the user id found at 5 and the template at 2, record 2 is the
    // answer.
    if (byTemplate >= 0 && (index < 0 || byTemplate < index)) index = byTemplate;
    return index < 0 ? nullptr : &m_enrolments.at(index);
}

const BiometricEnrollmentRecord *PunchDirectory::enrolmentByCard(const QString &idText) {
    if (m_mode == Mode::SinglePunch) {
        return singleEnrolment(m_database.devices().findEnrollment(idText, true));
    }
    const int index = firstIndex(m_enrolmentByCard, folded(idText));
    return index < 0 ? nullptr : &m_enrolments.at(index);
}

QStringList PunchDirectory::codesIn(const QString &text) {
    static const QRegularExpression separators(QStringLiteral("[|\\s,;]+"));
    QStringList codes;
    const auto add = [&codes](const QString &code) {
        const QString normal = normalizedCode(code);
        if (!normal.isEmpty() && !codes.contains(normal)) codes << normal;
    };
    // The whole text goes first, then its parts. A text without separators yields the same code
    // twice, and the duplicate test keeps one.
    add(text);
    const QStringList parts = text.split(separators, Qt::SkipEmptyParts);
    for (const QString &part : parts)
        add(part);
    return codes;
}

const LearnerCode *PunchDirectory::learnerByPrintedCode(const QString &idText) {
    if (m_mode == Mode::SinglePunch) {
        // Two steps: the codes give a learner id, and the id gives the record. A failure in either
        // is noted and ends as no match.
        const Fetched<std::optional<int>> id = m_database.devices().findLearnerIdByCode(codesIn(idText));
        if (!id.ok()) noteFailure(id.why());
        if (!id.ok() || !id.value()) return nullptr;
        const Fetched<std::optional<LearnerCode>> learner =
            m_database.devices().fetchLearnerCode(*id.value());
        if (!learner.ok()) noteFailure(learner.why());
        if (!learner.ok() || !learner.value()) return nullptr;
        m_foundLearner = *learner.value();
        return &m_foundLearner;
    }
    // Every code is tried and the lowest list position kept, so the order of the codes in the text
    // does not decide between two learners.
    int best = -1;
    for (const QString &code : codesIn(idText)) {
        const int index = firstIndex(m_learnerByCode, code);
        if (index >= 0 && (best < 0 || index < best)) best = index;
    }
    return best < 0 ? nullptr : &m_learners.at(best);
}

const StaffRecord *PunchDirectory::staffByNumber(const QString &idText) {
    if (!m_staffRead) {
        // Read on the first call in either mode, and only once: after a failed read the list stays
        // empty and later calls find nobody.
        m_staffRead = true;
        const Fetched<QList<StaffRecord>> staff = m_database.fetchStaff(QString());
        if (!staff.ok()) noteFailure(staff.why());
        if (staff.ok()) m_staff = staff.value();
        for (int i = 0; i < m_staff.size(); ++i) {
            remember(m_staffByNumber, folded(m_staff.at(i).staff_no), i);
            remember(m_staffByNumber, folded(m_staff.at(i).tsc_number), i);
        }
    }
    const int index = firstIndex(m_staffByNumber, folded(idText));
    return index < 0 ? nullptr : &m_staff.at(index);
}

const LearnerCode *PunchDirectory::learnerByPin(int pin, const QString &suffix) {
    readLearners();
    // The database id and the admission tail are looked up apart, and the earlier learner wins.
    // For PIN 42 and suffix "-0042", a learner with id 42 at position 7 loses to one numbered
    // "ADM-2024-0042" at position 3.
    const int byId = m_learnerById.value(pin, -1);
    // The suffix is "-" and digits, so ending with it means the part after the last dash is them.
    const int byTail = firstIndex(m_learnerByTail, suffix.mid(1));
    int index = byId;
    if (byTail >= 0 && (index < 0 || byTail < index)) index = byTail;
    return index < 0 ? nullptr : &m_learners.at(index);
}

const LearnerCode *PunchDirectory::learnerByName(const QString &probe) {
    readLearners();
    // A learner matches when the probe contains one of the name's words of three letters or more,
    // or when the full name contains the probe. Names are held in lower case and compared exactly,
    // so the probe must be in lower case too. The first match in list order is returned.
    for (int i = 0; i < m_names.size(); ++i) {
        const NamedLearner &named = m_names.at(i);
        for (const QString &piece : named.pieces)
            if (piece.size() > 2 && probe.contains(piece)) return &m_learners.at(i);
        if (named.lowerName.contains(probe)) return &m_learners.at(i);
    }
    return nullptr;
}

void PunchDirectory::addEnrolment(const BiometricEnrollmentRecord &enrolment) {
    // A single punch asks the database afresh, which holds the new enrolment already.
    if (m_mode == Mode::SinglePunch) return;
    // The device user id decides whether this is a known enrolment. A known one is replaced at its
    // own position, so the positions held in the maps stay right.
    const int existing = firstIndex(m_enrolmentByUser, folded(enrolment.device_user_id));
    if (existing >= 0) {
        m_enrolments[existing] = enrolment;
        return;
    }
    // Appending can move the list's storage, so a pointer from an earlier enrolment look-up must
    // not be used after this call.
    m_enrolments.append(enrolment);
    const int index = int(m_enrolments.size()) - 1;
    remember(m_enrolmentByUser, folded(enrolment.device_user_id), index);
    remember(m_enrolmentByTemplate, folded(enrolment.template_hash), index);
    remember(m_enrolmentByCard, folded(enrolment.card_uid), index);
}

} // namespace quellora
