#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"

#include <QSqlQuery>
#include <QVariant>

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

bool DatabaseManager::learnerInScope(const StudentRecord &learner, const TeacherScope &scope) const {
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

TeacherScope DatabaseManager::resolveTeacherScope(const UserRecord &user) const {
    TeacherScope scope;
    if (user.role.compare(QLatin1String("Teacher"), Qt::CaseInsensitive) != 0) return scope;
    scope.restricted = true;

    // The account is bound to one staff row: its network username first, then the exact
    // full name, then a staff name containing it. Empty texts never match, so an account
    // without a username is not bound to every staff row that lacks one.
    const QString username = user.username.trimmed();
    const QString fullName = user.fullName.trimmed();
    if (username.isEmpty() && fullName.isEmpty()) return scope;

    QStringList matches;
    if (!username.isEmpty()) matches << QStringLiteral("network_username = :username");
    if (!fullName.isEmpty())
        matches << QStringLiteral("full_name = :name")
                << QStringLiteral("full_name LIKE :pattern ESCAPE '\\'");
    QString rank = QStringLiteral("CASE");
    if (!username.isEmpty()) rank += QStringLiteral(" WHEN network_username = :username THEN 0");
    if (!fullName.isEmpty()) rank += QStringLiteral(" WHEN full_name = :name THEN 1");
    rank += QStringLiteral(" ELSE 2 END");

    QSqlDatabase db = database();
    {
        QSqlQuery staff(db);
        staff.setForwardOnly(true);
        staff.prepare(QStringLiteral("SELECT id, full_name, assigned_class FROM staff WHERE %1 "
                                     "ORDER BY %2, id ASC LIMIT 1")
                          .arg(matches.join(QStringLiteral(" OR ")), rank));
        if (!username.isEmpty()) staff.bindValue(QStringLiteral(":username"), username);
        if (!fullName.isEmpty()) {
            staff.bindValue(QStringLiteral(":name"), fullName);
            staff.bindValue(QStringLiteral(":pattern"), likeContains(fullName));
        }
        if (!staff.exec() || !staff.next()) return scope;
        scope.staff_id = staff.value(0).toInt();
        scope.staff_name = columnText(staff, 1);

        const QString homeroom = staff.value(2).toString().trimmed();
        const qsizetype open = homeroom.lastIndexOf(QLatin1Char('('));
        if (open >= 0 && homeroom.endsWith(QLatin1Char(')'))) {
            scope.grade_level = homeroom.left(open).trimmed();
            scope.stream = homeroom.mid(open + 1, homeroom.size() - open - 2).trimmed();
        } else {
            scope.grade_level = textOrEmpty(homeroom);
        }
    }
    if (scope.staff_id <= 0) return scope;

    {
        QSqlQuery homeroom(db);
        homeroom.prepare(QStringLiteral("SELECT grade_level, stream_name FROM classes_and_streams "
                                        "WHERE class_teacher_id = ? ORDER BY id ASC LIMIT 1"));
        homeroom.addBindValue(scope.staff_id);
        if (homeroom.exec() && homeroom.next()) {
            scope.grade_level = columnText(homeroom, 0);
            scope.stream = columnText(homeroom, 1);
        }
    }
    {
        QSqlQuery lessons(db);
        lessons.setForwardOnly(true);
        lessons.prepare(QStringLiteral(
            "SELECT grade_level, subject FROM timetable_entries WHERE teacher_id = ? ORDER BY id ASC"));
        lessons.addBindValue(scope.staff_id);
        if (lessons.exec()) {
            while (lessons.next()) {
                appendOnce(scope.grades, lessons.value(0).toString().trimmed());
                appendOnce(scope.subjects, lessons.value(1).toString().trimmed());
            }
        }
    }
    return scope;
}

QList<StudentRecord> DatabaseManager::fetchStudentsForUser(const UserRecord &user, const QString &search,
                                                           const QString &grade, const QString &stream,
                                                           const QString &status) const {
    const TeacherScope scope = resolveTeacherScope(user);
    // A teacher bound to no staff row sees nobody; the register need not be read at all.
    if (scope.restricted && scope.staff_id <= 0) return {};

    QList<StudentRecord> students = fetchStudents(search, grade, status);
    const bool byStream = streamFilterSet(stream);
    students.removeIf([&](const StudentRecord &s) {
        if (byStream && s.stream.compare(stream, Qt::CaseInsensitive) != 0) return true;
        return !learnerInScope(s, scope);
    });
    return students;
}

} // namespace quellora
