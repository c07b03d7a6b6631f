#include "core/learners/TeacherScopes.h"

#include "core/academics/ClassHistory.h"
#include "core/database/DataHelpers.h"
#include "core/database/SqlQuery.h"
#include "core/learners/StudentStore.h"
#include "core/security/AccessPolicy.h"

namespace quellora {

namespace {

// A name typed into an account must not act as a LIKE pattern: a teacher called "%" would
// otherwise be bound to whichever staff row the database returns first.
QString likeContains(const QString &text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('%'), QLatin1String("\\%"));
    escaped.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QStringLiteral("%%1%").arg(escaped);
}

// Whether the name stands in the text as whole words: "Ann" is in "Ann Njeri (Deputy)" but not
// in "Joanne Otieno", "Mary Ann" not in "Rosemary Anne".
bool containsAsWords(const QString &text, const QString &name) {
    if (name.isEmpty()) return false;
    const auto partOfWord = [&text](qsizetype at) {
        return at >= 0 && at < text.size() && text.at(at).isLetterOrNumber();
    };
    for (qsizetype at = text.indexOf(name, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(name, at + 1, Qt::CaseInsensitive))
        if (!partOfWord(at - 1) && !partOfWord(at + name.size())) return true;
    return false;
}

// An empty grade or subject names no class, so it must not widen the scope.
void appendOnce(QStringList &list, const QString &text) {
    if (!text.isEmpty() && !list.contains(text)) list.append(text);
}

} // namespace

bool mayWriteForLearner(const QSqlDatabase &db, const UserRecord &actor, int studentId,
                        QString (*refusal)(const QString &learnerName, const QString &admissionNo),
                        QString *error) {
    // Only a teacher is narrowed: nothing is read for anybody else.
    if (studentId < 1 || !AccessPolicy::isScopedTeacher(actor.role)) return true;
    const Fetched<TeacherScope> read = TeacherScopeResolver(db).resolve(actor);
    if (!read.ok()) {
        if (error) *error = read.why();
        return false;
    }
    const TeacherScope &scope = read.value();
    if (!scope.restricted) return true;
    const Fetched<StudentRecord> learnerRead = StudentStore(db, actor).fetchStudentById(studentId);
    if (!learnerRead.ok()) {
        if (error) *error = learnerRead.why();
        return false;
    }
    const StudentRecord &learner = learnerRead.value();
    if (learner.id < 1 || learnerInScope(learner, scope)) return true;
    if (error) *error = refusal(learner.full_name, learner.admission_no);
    return false;
}

Fetched<OfferedLearners> readOfferedLearners(const QSqlDatabase &db, const UserRecord &user,
                                             const QString &status) {
    const StudentStore learners(db, user);
    Fetched<QList<StudentRecord>> reached =
        learners.fetchStudentsForUser(user, QString(), QString(), QString(), status);
    if (!reached.ok()) return failedAs<OfferedLearners>(reached);
    OfferedLearners offered;
    offered.learners = std::move(reached).value();
    const Fetched<TeacherScope> scopeRead = TeacherScopeResolver(db).resolve(user);
    if (!scopeRead.ok()) return failedAs<OfferedLearners>(scopeRead);
    const TeacherScope &scope = scopeRead.value();
    if (!scope.restricted) return Fetched<OfferedLearners>::rows(std::move(offered));
    // Only the numbers of learners the scope leaves out, so a teacher typing one is told why
    // nobody was chosen; who they are stays unsaid.
    const Fetched<QList<StudentRecord>> everybody = learners.fetchLearnerChoices();
    if (!everybody.ok()) return failedAs<OfferedLearners>(everybody);
    for (const StudentRecord &learner : everybody.value())
        if (!learnerInScope(learner, scope)) offered.outsideScope << learner.admission_no;
    return Fetched<OfferedLearners>::rows(std::move(offered));
}

bool mayWriteForLearnerOfRow(const QSqlDatabase &db, const UserRecord &actor, const QString &table, int rowId,
                             QString (*refusal)(const QString &learnerName, const QString &admissionNo),
                             QString *error) {
    // Only a teacher is narrowed: nothing is read for anybody else.
    if (!AccessPolicy::isScopedTeacher(actor.role)) return true;
    // The name is formatted into the statement, so only the schema's own names may pass.
    if (!isSchemaTable(table)) {
        if (error) *error = QStringLiteral("No such table: %1").arg(table);
        return false;
    }
    SqlQuery row(db, QStringLiteral("SELECT student_id FROM %1 WHERE id = ?").arg(table));
    row.add(rowId);
    if (!row.exec(error)) return false;
    if (!row.next()) {
        if (!row.failed()) return true;
        if (error) *error = row.errorText();
        return false;
    }
    return mayWriteForLearner(db, actor, row.integer("student_id"), refusal, error);
}

Fetched<LearnerReach> LearnerReach::of(const QSqlDatabase &db, const UserRecord &actor) {
    LearnerReach reach;
    // Only a teacher is narrowed: nothing is read for anybody else.
    if (!AccessPolicy::isScopedTeacher(actor.role)) return Fetched<LearnerReach>::rows(reach);
    const Fetched<QList<StudentRecord>> reached = StudentStore(db, actor).fetchLearnerChoicesForUser(actor);
    if (!reached.ok()) return failedAs<LearnerReach>(reached);
    QList<int> ids;
    ids.reserve(reached.value().size());
    for (const StudentRecord &learner : reached.value())
        ids << learner.id;
    reach.m_ids = std::move(ids);
    return Fetched<LearnerReach>::rows(std::move(reach));
}

QString LearnerReach::condition(const QString &column, const QString &placeholder) const {
    if (!m_ids) return {};
    return QStringLiteral("%1 IN (SELECT value FROM json_each(%2))").arg(column, placeholder);
}

QString LearnerReach::clause(const QString &joiner, const QString &column) const {
    if (!m_ids) return {};
    return joiner + condition(column, QStringLiteral(":reached"));
}

void LearnerReach::bind(SqlQuery &query) const {
    if (m_ids) query.bind(QStringLiteral(":reached"), idsJson());
}

QString LearnerReach::idsJson() const {
    QStringList ids;
    if (m_ids) {
        ids.reserve(m_ids->size());
        for (int id : *m_ids)
            ids << QString::number(id);
    }
    return QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']');
}

namespace {

bool sameClassText(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

bool learnerInScope(const StudentRecord &learner, const TeacherScope &scope) {
    if (!scope.restricted) return true;
    // A teacher bound to no staff row teaches nobody, whatever the scope's lists say.
    if (scope.staff_id <= 0) return false;
    if (!scope.grade_level.isEmpty() && sameClassText(scope.grade_level, learner.grade_level) &&
        (scope.stream.isEmpty() || sameClassText(scope.stream, learner.stream)))
        return true;
    for (const QString &grade : scope.grades) {
        if (sameClassText(grade, learner.grade_level)) return true;
    }
    return false;
}

bool gradeInScope(const QString &grade, const TeacherScope &scope) {
    if (!scope.restricted) return true;
    if (scope.staff_id <= 0 || grade.isEmpty()) return false;
    if (sameClassText(scope.grade_level, grade)) return true;
    for (const QString &taught : scope.grades) {
        if (sameClassText(taught, grade)) return true;
    }
    return false;
}

bool learnerInScopeDuring(const StudentRecord &learner, const PeriodClass &held, const TeacherScope &scope) {
    if (!held.filed) return learnerInScope(learner, scope);
    StudentRecord then = learner;
    then.grade_level = held.grade_level;
    then.stream = held.stream;
    return learnerInScope(then, scope);
}

Fetched<int> TeacherScopeResolver::boundStaffId(const UserRecord &user) const {
    using Read = Fetched<int>;
    // Empty texts never match, so an account without a username is not bound to every staff
    // row that lacks one.
    const QString username = user.username.trimmed();
    QString fullName = user.fullName.trimmed();
    // A portal caller carries only the username its session names; the account holds the name
    // the desktop binds by, and both must reach the same staff row.
    if (fullName.isEmpty() && !username.isEmpty()) {
        SqlQuery account(m_db, QStringLiteral("SELECT full_name FROM users WHERE username = ?"));
        account.add(username);
        QString error;
        if (!account.exec()) return Read::failed(account.failure());
        if (account.next())
            fullName = account.text("full_name").trimmed();
        else if (account.failed())
            return Read::failed(account.failure());
    }
    if (username.isEmpty() && fullName.isEmpty()) return Read::rows(0);

    // Every row any rule could bind, read once with the rules it meets; the rules are then tried
    // in order. Accounts are often named with a title or an office after the person ("Grace
    // Wanjiru Mwangi (CBC Coordinator)"), hence the last rule: a staff name inside the account's.
    const QString never = QStringLiteral("0");
    const QString byUsername = username.isEmpty() ? never : QStringLiteral("network_username = :username");
    const QString byName = fullName.isEmpty() ? never : QStringLiteral("full_name = :name");
    const QString byContains =
        fullName.isEmpty() ? never : QStringLiteral("full_name LIKE :pattern ESCAPE '\\'");
    const QString byWithin =
        fullName.isEmpty()
            ? never
            : QStringLiteral("(trim(full_name) <> '' AND quellora_contains(trim(full_name), :account))");
    SqlQuery staff(m_db, QStringLiteral("SELECT id, full_name, %1 AS by_username, %2 AS by_name, "
                                        "%3 AS by_contains, %4 AS by_within FROM staff "
                                        "WHERE %1 OR %2 OR %3 OR %4 ORDER BY id ASC")
                             .arg(byUsername, byName, byContains, byWithin));
    if (!username.isEmpty()) staff.bind(QStringLiteral(":username"), username);
    if (!fullName.isEmpty()) {
        staff.bind(QStringLiteral(":name"), fullName);
        staff.bind(QStringLiteral(":pattern"), likeContains(fullName));
        staff.bind(QStringLiteral(":account"), fullName);
    }
    if (!staff.exec()) return Read::failed(staff.failure());

    constexpr int kRules = 4;
    QList<int> candidates[kRules];
    while (staff.next()) {
        const int id = staff.integer("id");
        if (staff.flag("by_username")) candidates[0] << id;
        if (staff.flag("by_name")) candidates[1] << id;
        if (staff.flag("by_contains")) candidates[2] << id;
        if (staff.flag("by_within") && containsAsWords(fullName, staff.text("full_name").trimmed()))
            candidates[3] << id;
    }
    if (staff.failed()) return Read::failed(staff.failure());
    // A guess between two people would show one of them the other's classes: a rule that two
    // rows meet binds nobody, and no weaker rule is tried after it.
    for (const QList<int> &rule : candidates)
        if (!rule.isEmpty()) return Read::rows(rule.size() == 1 ? rule.first() : 0);
    return Read::rows(0);
}

Fetched<TeacherScope> TeacherScopeResolver::resolve(const UserRecord &user) const {
    using Read = Fetched<TeacherScope>;
    TeacherScope scope;
    if (!AccessPolicy::isScopedTeacher(user.role)) return Read::rows(scope);
    scope.restricted = true;

    const auto unread = [](const QString &why) {
        return Read::failed(why.isEmpty() ? QStringLiteral("The teacher's classes could not be read.") : why);
    };
    const Fetched<int> bound = boundStaffId(user);
    if (!bound.ok()) return unread(bound.why());
    const int staffId = bound.value();
    if (staffId <= 0) return Read::rows(scope);
    QString why;
    {
        SqlQuery staff(m_db, QStringLiteral("SELECT id, full_name, assigned_class FROM staff WHERE id = ?"));
        staff.add(staffId);
        if (!staff.exec(&why)) return unread(why);
        if (!staff.next()) return staff.failed() ? unread(staff.errorText()) : Read::rows(scope);
        scope.staff_id = staff.integer("id");
        scope.staff_name = staff.text("full_name");

        const QString homeroom = staff.text("assigned_class").trimmed();
        const qsizetype open = homeroom.lastIndexOf(QLatin1Char('('));
        if (open >= 0 && homeroom.endsWith(QLatin1Char(')'))) {
            scope.grade_level = homeroom.left(open).trimmed();
            scope.stream = homeroom.mid(open + 1, homeroom.size() - open - 2).trimmed();
        } else {
            scope.grade_level = homeroom.isNull() ? QString(QLatin1String("")) : homeroom;
        }
    }
    if (scope.staff_id <= 0) return Read::rows(scope);

    {
        SqlQuery homeroom(m_db, QStringLiteral("SELECT grade_level, stream_name FROM classes_and_streams "
                                               "WHERE class_teacher_id = ? ORDER BY id ASC LIMIT 1"));
        homeroom.add(scope.staff_id);
        if (!homeroom.exec(&why)) return unread(why);
        if (homeroom.next()) {
            scope.grade_level = homeroom.text("grade_level");
            scope.stream = homeroom.text("stream_name");
        }
    }
    {
        SqlQuery lessons(m_db, QStringLiteral("SELECT grade_level, subject FROM timetable_entries "
                                              "WHERE teacher_id = ? ORDER BY id ASC"));
        lessons.add(scope.staff_id);
        if (!lessons.exec(&why)) return unread(why);
        while (lessons.next()) {
            appendOnce(scope.grades, lessons.text("grade_level").trimmed());
            appendOnce(scope.subjects, lessons.text("subject").trimmed());
        }
        if (lessons.failed()) return unread(lessons.errorText());
    }
    return Read::rows(scope);
}

} // namespace quellora
