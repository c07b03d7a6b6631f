#include "core/learners/TeacherScopes.h"

#include "core/database/SqlQuery.h"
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

// An empty grade or subject names no class, so it must not widen the scope.
void appendOnce(QStringList &list, const QString &text) {
    if (!text.isEmpty() && !list.contains(text)) list.append(text);
}

} // namespace

bool learnerInScope(const StudentRecord &learner, const TeacherScope &scope) {
    if (!scope.restricted) return true;
    const auto same = [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    };
    if (!scope.grade_level.isEmpty() && same(scope.grade_level, learner.grade_level) &&
        (scope.stream.isEmpty() || same(scope.stream, learner.stream)))
        return true;
    for (const QString &grade : scope.grades) {
        if (same(grade, learner.grade_level)) return true;
    }
    return false;
}

int TeacherScopeResolver::boundStaffId(const UserRecord &user) const {
    // Empty texts never match, so an account without a username is not bound to every staff
    // row that lacks one.
    const QString username = user.username.trimmed();
    QString fullName = user.fullName.trimmed();
    // A portal caller carries only the username its session names; the account holds the name
    // the desktop binds by, and both must reach the same staff row.
    if (fullName.isEmpty() && !username.isEmpty()) {
        SqlQuery account(m_db, QStringLiteral("SELECT full_name FROM users WHERE username = ?"));
        account.add(username);
        if (account.exec() && account.next()) fullName = account.text("full_name").trimmed();
    }
    if (username.isEmpty() && fullName.isEmpty()) return 0;

    QStringList matches;
    if (!username.isEmpty()) matches << QStringLiteral("network_username = :username");
    if (!fullName.isEmpty())
        matches << QStringLiteral("full_name = :name")
                << QStringLiteral("full_name LIKE :pattern ESCAPE '\\'");
    QString rank = QStringLiteral("CASE");
    if (!username.isEmpty()) rank += QStringLiteral(" WHEN network_username = :username THEN 0");
    if (!fullName.isEmpty()) rank += QStringLiteral(" WHEN full_name = :name THEN 1");
    rank += QStringLiteral(" ELSE 2 END");

    SqlQuery staff(m_db, QStringLiteral("SELECT id FROM staff WHERE %1 ORDER BY %2, id ASC LIMIT 1")
                             .arg(matches.join(QStringLiteral(" OR ")), rank));
    if (!username.isEmpty()) staff.bind(QStringLiteral(":username"), username);
    if (!fullName.isEmpty()) {
        staff.bind(QStringLiteral(":name"), fullName);
        staff.bind(QStringLiteral(":pattern"), likeContains(fullName));
    }
    if (!staff.exec()) return 0;
    if (staff.next()) return staff.integer("id");
    if (fullName.isEmpty()) return 0;

    // Accounts are often named with a title or an office after the person ("Grace Wanjiru
    // Mwangi (CBC Coordinator)"): a staff name inside the account's name binds, but only when
    // it is the one such name, since a guess between two people would show one of them the
    // other's classes.
    SqlQuery within(m_db,
                    QStringLiteral("SELECT id FROM staff WHERE trim(full_name) <> '' AND "
                                   "quellora_contains(trim(full_name), :account) ORDER BY id ASC LIMIT 2"));
    within.bind(QStringLiteral(":account"), fullName);
    if (!within.exec() || !within.next()) return 0;
    const int only = within.integer("id");
    return within.next() ? 0 : only;
}

TeacherScope TeacherScopeResolver::resolve(const UserRecord &user) const {
    TeacherScope scope;
    if (!AccessPolicy::isScopedTeacher(user.role)) return scope;
    scope.restricted = true;

    const int staffId = boundStaffId(user);
    if (staffId <= 0) return scope;
    {
        SqlQuery staff(m_db, QStringLiteral("SELECT id, full_name, assigned_class FROM staff WHERE id = ?"));
        staff.add(staffId);
        if (!staff.exec() || !staff.next()) return scope;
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
    if (scope.staff_id <= 0) return scope;

    {
        SqlQuery homeroom(m_db, QStringLiteral("SELECT grade_level, stream_name FROM classes_and_streams "
                                               "WHERE class_teacher_id = ? ORDER BY id ASC LIMIT 1"));
        homeroom.add(scope.staff_id);
        if (homeroom.exec() && homeroom.next()) {
            scope.grade_level = homeroom.text("grade_level");
            scope.stream = homeroom.text("stream_name");
        }
    }
    {
        SqlQuery lessons(m_db, QStringLiteral("SELECT grade_level, subject FROM timetable_entries "
                                              "WHERE teacher_id = ? ORDER BY id ASC"));
        lessons.add(scope.staff_id);
        if (lessons.exec()) {
            while (lessons.next()) {
                appendOnce(scope.grades, lessons.text("grade_level").trimmed());
                appendOnce(scope.subjects, lessons.text("subject").trimmed());
            }
        }
    }
    return scope;
}

} // namespace quellora
