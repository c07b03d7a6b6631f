#include "core/database/DatabaseManager.h"

namespace quellora {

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

} // namespace quellora
