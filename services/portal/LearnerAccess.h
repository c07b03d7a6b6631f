#pragma once

#include "core/database/Fetched.h"
#include "core/learners/LearnerRecords.h"
#include "services/portal/LanRoutes.h"

#include <QSet>

#include <optional>

namespace quellora {

// The decimal digits of a phone number as ASCII, whatever script they were typed in.
QString phoneDigits(const QString &phone);
// Whether two guardian phones are one phone: the same number whole, in its one stored form, as
// either was typed or stored; a text that holds no number is nobody's phone.
bool sameGuardianPhone(const QString &a, const QString &b);

// Which learners one portal caller may see: a parent the own learner and the learners
// registered with the same guardian phone, a teacher the learners of their scope, everyone
// else every learner. What it needs to know of the caller (the parent's own learner, the
// teacher's scope) is read on the first question and kept for the rest of the request, so a
// list of two thousand learners costs one read, not one per learner.
class LearnerAccess {
public:
    explicit LearnerAccess(const LanCaller &caller) : m_caller(caller) {}

    // A parent's own learner or a teacher's classes that could not be read are a failure, never
    // a learner the caller may not see.
    Fetched<bool> admits(const StudentRecord &learner);

private:
    const LanCaller &m_caller;
    std::optional<Fetched<QString>> m_ownPhone;
    std::optional<Fetched<TeacherScope>> m_scope;
};

// Whether the caller reaches the learner of that id, or the learner a row of the table belongs to
// (its student_id). A learner, or a row, the school does not hold is reached: the route answers it
// as it always has, and answers one outside the caller's reach the same, so that a refusal names
// nobody the caller may not reach and tells nothing of who is on record. A reach that could not
// be read is a failure.
Fetched<bool> reachesLearner(const LanCaller &caller, int learnerId);
Fetched<bool> reachesLearnerOfRow(const LanCaller &caller, const QString &table, int rowId);

// For a write about the learner of that id: true when the school holds no such learner or the
// caller does not reach it, and the request has been answered alike for both (400, "Learner not
// found."), or when the learner or the reach could not be read (500). An id below 1 is left to
// the route.
bool refusedOutsideReach(LanExchange &exchange, int learnerId);

// The ids of the learners whose records a caller may read in a register of the whole school:
// a teacher's own, as on every other learner route (none for a teacher of no class); nullopt,
// every learner, for everyone else. A scope that could not be read is a failure.
Fetched<std::optional<QSet<int>>> learnersReached(const LanCaller &caller);

} // namespace quellora
