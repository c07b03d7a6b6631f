#pragma once

#include "core/accounts/UserRecord.h"
#include "core/database/Fetched.h"
#include "core/learners/LearnerRecords.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>

#include <optional>

namespace quellora {

class SqlQuery;

struct PeriodClass;

// A teacher's scope has one reader, here, and every box, writer and register asks it: the scope
// itself (TeacherScopeResolver), whether it reaches a learner (learnerInScope, and
// learnerInScopeDuring for a term and year), the learners a box offers (readOfferedLearners),
// whether a writer may write for a learner (mayWriteForLearner) and the learners a register lists
// (LearnerReach).

// Whether a scope reaches a learner: a restricted one reaches the homeroom class (its stream
// when one is set) and the grades the teacher teaches, and nobody when the account is bound to
// no staff row; an unrestricted one reaches everybody.
bool learnerInScope(const StudentRecord &learner, const TeacherScope &scope);

// Whether a scope reaches some of a grade's learners, by the rule learnerInScope reads a learner
// by: the homeroom grade (any of its streams) or a grade the teacher teaches. Grade lists a
// teacher chooses from (an analysis of a grade) offer these.
bool gradeInScope(const QString &grade, const TeacherScope &scope);

// The same during a term and year: by the class a closing filed for the learner in that period
// when one did (a term already closed reaches the learners filed then in the classes the teacher
// teaches now), else by the learner's class now.
bool learnerInScopeDuring(const StudentRecord &learner, const PeriodClass &held, const TeacherScope &scope);

// The learners a learner box offers a user, read through their scope: a teacher's own classes
// (nobody for a teacher of no class), everybody for the other roles; of the status given (empty:
// every status), by admission number. With them the admission numbers of the register's
// learners the scope leaves out, so a teacher typing one is told why nobody was chosen. A scope
// or register that could not be read is a failure.
struct OfferedLearners {
    QList<StudentRecord> learners;
    QStringList outsideScope;
};
Fetched<OfferedLearners> readOfferedLearners(const QSqlDatabase &db, const UserRecord &user,
                                             const QString &status = QString());

// Whether the actor may write a record of the learner: always, unless the actor is a teacher
// whose scope leaves the learner out (or reaches nobody); then false with refusal(name, admission
// number) in error. A learner who is not on the register is left to the writer's own refusal; a
// scope or a learner that could not be read refuses. Writers of one learner's records call it
// before they write, so no page, link or route writes for a learner outside a teacher's classes.
bool mayWriteForLearner(const QSqlDatabase &db, const UserRecord &actor, int studentId,
                        QString (*refusal)(const QString &learnerName, const QString &admissionNo),
                        QString *error);

// mayWriteForLearner for the learner a stored row of the table belongs to (its student_id), for
// the writers that change a row by its id (a gate pass checked in, a discipline case resolved):
// a teacher changes only the rows of their own classes' learners, as they record only those. A
// row that is not there is left to the writer's own answer; one that could not be read refuses.
bool mayWriteForLearnerOfRow(const QSqlDatabase &db, const UserRecord &actor, const QString &table, int rowId,
                             QString (*refusal)(const QString &learnerName, const QString &admissionNo),
                             QString *error);

// The learners whose rows a register read for the actor lists: everybody for anyone but a
// teacher; a teacher's own classes' learners, as their learner boxes offer them (nobody for a
// teacher of no class). A register of learners' rows (sickbay, discipline, beds, buses, wallets,
// clubs, gate passes) narrows its statement by condition, so its page, totals and summary count
// only the rows the user reaches.
class LearnerReach {
public:
    // A scope or register that could not be read is a failure, never everybody or nobody.
    static Fetched<LearnerReach> of(const QSqlDatabase &db, const UserRecord &actor);

    bool everybody() const { return !m_ids.has_value(); }
    bool reaches(int studentId) const { return !m_ids || m_ids->contains(studentId); }
    // "<column> IN (SELECT value FROM json_each(<placeholder>))", the placeholder bound to
    // idsJson(); empty for everybody, when nothing is to be added.
    QString condition(const QString &column, const QString &placeholder) const;
    // The learners' ids as one JSON array, however many a teacher has.
    QString idsJson() const;
    // What a statement adds to be narrowed: joiner (" AND ", " WHERE ") and the condition on the
    // column, bound to ":reached" by bind; empty for everybody.
    QString clause(const QString &joiner, const QString &column) const;
    // Binds ":reached" to the ids where clause added it; nothing for everybody.
    void bind(SqlQuery &query) const;

private:
    std::optional<QList<int>> m_ids;
};

// Works out what a signed-in teacher may see from the staff registry, the class list and
// the timetable.
class TeacherScopeResolver {
public:
    explicit TeacherScopeResolver(QSqlDatabase db) : m_db(std::move(db)) {}

    // Restricted only for the role the access policy narrows; the account is bound to one
    // staff row by boundStaffId. A teacher bound to no row has a restricted scope without a
    // staff id, which reaches nobody. A staff registry, class list or timetable that could not be
    // read is a failure: a list read through the scope is then a failure too, and a learner is
    // never told to be outside the teacher's classes.
    Fetched<TeacherScope> resolve(const UserRecord &user) const;

    // The staff row an account stands for, whatever its role, on the desktop and the portal
    // alike: the row whose network username is the account's username, else the row of exactly
    // the account's full name, else the row whose name contains it, else the row whose name
    // stands in the account's full name as whole words. The first of these rules that any row
    // meets decides, and binds nobody when two rows meet it. An account given without a full
    // name (a portal caller) is read for its stored one. 0 when none matches or the account
    // names nobody. Rows that could not be read are a failure, never "bound to nobody".
    Fetched<int> boundStaffId(const UserRecord &user) const;

private:
    QSqlDatabase m_db;
};

} // namespace quellora
