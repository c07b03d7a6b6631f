#pragma once

#include <optional>

#include "core/academics/AcademicRecords.h"
#include "core/database/DataStore.h"

#include <QList>

namespace quellora {

// CBC practical projects and portfolio artifacts of learners.
class CbcProjectStore : public DataStore {
public:
    CbcProjectStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // A project without a rubric level gets the one its score out of its maximum earns; a score
    // above the maximum is refused.
    bool saveCbcProject(const CbcProjectRecord &project, QString *error = nullptr);
    // Writes "CBC_PROJECT_DELETED" in the same transaction when a project went.
    bool deleteCbcProject(int id, QString *error = nullptr);
    // The newest 300, with the learner's admission number, name and grade.
    Fetched<QList<CbcProjectRecord>> fetchCbcProjects(int studentId, const QString &grade) const;
    // The same for what a user may see: a scoped teacher's newest 300 are of their own learners,
    // narrowed before the limit, so other classes' projects never crowd theirs out.
    Fetched<QList<CbcProjectRecord>> fetchCbcProjectsForUser(const UserRecord &user, int studentId,
                                                             const QString &grade) const;

private:
    // The school's spelling of the project's learning area, or none when the text names none of
    // the school's subjects or its learner's curriculum's areas; an edit keeps the stored one.
    Fetched<std::optional<QString>> learningAreaOf(const CbcProjectRecord &project) const;
    Fetched<QList<CbcProjectRecord>> readProjects(int studentId, const QString &grade,
                                                  const QList<int> *learners) const;
};

} // namespace quellora
