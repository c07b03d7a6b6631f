#pragma once

#include "core/database/DataStore.h"
#include "core/database/RecordPage.h"
#include "core/gatepasses/GatePassRecords.h"

#include <QList>

namespace quellora {

// The gate-pass (exeat) register: issue, edit, check-in, delete and list. Texts are stored as
// the caller gives them; the callers check their own inputs. Only a phone's check-in writes an
// audit entry, in the transaction of the return it records.
class GatePassStore : public DataStore {
public:
    GatePassStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // id 0 issues a new pass (its id is then filled in); any other id edits that pass,
    // keeping its learner and issue time.
    bool saveGatePass(GatePassRecord &record, QString *error = nullptr);
    // An empty time stands for now, as "yyyy-MM-dd HH:mm". An id that names no pass changes
    // nothing and is no failure; found, when given, tells the two apart.
    bool markGatePassReturned(int id, const QString &returnTime, QString *error = nullptr,
                              bool *found = nullptr);
    // Checks in a pass that is still out, at the current time. A pass already returned keeps
    // the time it came back: false, with that time in returnedAt and the reason in error. An id
    // that names no pass is no failure (found tells it apart) and changes nothing. The return and
    // its "GATE_PASS_RETURNED" entry are written together or not at all.
    bool checkInPassOnce(int id, QString *returnedAt, QString *error = nullptr, bool *found = nullptr);
    // Every pass still 'ACTIVE' back as returned at returnTime; the number changed, -1 on failure.
    int markActiveGatePassesReturned(const QString &returnTime, QString *error = nullptr);
    // Only a role that keeps the gate register may delete, and a teacher only the passes of
    // their own classes' learners, as they list only those; false with the refusal in error.
    // An id that names no pass deletes nothing and is no failure.
    bool deleteGatePass(int id, QString *error = nullptr);
    // Newest first. "All Statuses" or an empty status lists every pass; the search matches
    // name, admission number, reason or pass type anywhere.
    Fetched<QList<GatePassRecord>> fetchGatePasses(const QString &status, const QString &search) const;
    // The same list a page at a time, with how many passes pass the filters in all: a school's
    // years of exeats are never read whole to show one screen of them.
    Fetched<RecordPage<GatePassRecord>> fetchGatePassPage(const QString &status, const QString &search,
                                                          const PageWindow &window) const;

private:
    // A teacher edits and checks in only the passes of their own classes' learners, as they
    // issue only those; anybody else any pass. False with the refusal in error otherwise.
    bool mayWriteForPass(int id, QString *error) const;
};

} // namespace quellora
