#pragma once

#include "core/database/DataStore.h"
#include "core/welfare/WelfareRecords.h"

#include <QList>

namespace quellora {

// The boarding houses, the bed each boarder holds and the inter-house points. Capacity is
// shown, never enforced: a full house still takes a learner. No audit entry is written.
class DormitoryStore : public DataStore {
public:
    DormitoryStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // id below 1 adds a house; otherwise the house is rewritten whole from the record, its
    // points included.
    bool saveDormitory(const DormitoryRecord &record, QString *error = nullptr);
    // Negative points deduct; a house may go below zero. An id that names no house is no
    // failure (found tells it apart) and changes nothing.
    bool awardHousePoints(int dormitoryId, int points, QString *error = nullptr, bool *found = nullptr);
    // A learner holds one bed: allocating one who already sleeps somewhere moves them.
    bool allocateDormitory(int studentId, int dormitoryId, const QString &cubicle, const QString &bedNo,
                           QString *error = nullptr);
    // By house name, each with its count of the beds held by the learners the actor reaches
    // (LearnerReach): a teacher's page counts only the boarders of their classes.
    Fetched<QList<DormitoryRecord>> fetchDormitories() const;
    // By house name, cubicle, then learner name; learners of every status.
    Fetched<QList<DormAllocationRecord>> fetchDormAllocations() const;
};

} // namespace quellora
