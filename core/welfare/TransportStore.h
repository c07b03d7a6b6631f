#pragma once

#include "core/database/DataStore.h"
#include "core/welfare/WelfareRecords.h"

#include <QList>

namespace quellora {

// The school bus service: routes, the learners who ride them, and each term's transport
// invoices, which are rows of the fee ledger like any other invoice.
class TransportStore : public DataStore {
public:
    TransportStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // id below 1 adds a route; a fee of zero or less is stored as 0.
    bool saveTransportRoute(const TransportRouteRecord &record, QString *error = nullptr);
    // A learner rides one route: assigning one who rides another moves them, active again.
    bool allocateTransport(int studentId, int routeId, const QString &tripMode, const QString &stopPoint,
                           QString *error = nullptr);
    // One "INV-" ledger invoice of the route's term fee for each active rider (an Active learner
    // with an active bus place) not yet billed by this route for the term and year (empty texts:
    // the current term and year settings); the route's invoices are found by its id, so renaming
    // it bills nobody again. A rider billed short of a fee raised since gets one of the
    // difference, its votehead saying so. A teacher bills only the riders of their own classes;
    // with none of them left to bill while others are, nothing is billed and error says why. The
    // run is one transaction: a rider whose invoice alone is refused is left for the next run (its
    // reason in error), while a failure of the database bills nobody. Store-only roles are
    // refused, as by every fee writer. The number of invoices posted. shownAsCurrent: the term and
    // year are the ones the bursar was shown as the school's, and nothing is billed, error saying
    // so, when another desk moved the school on since (SettingsStore::periodStillCurrent).
    int billTransportRoute(int routeId, const QString &term, const QString &academicYear,
                           QString *error = nullptr, bool shownAsCurrent = false);
    // By route name, each with its count of the active riders the actor reaches (LearnerReach).
    Fetched<QList<TransportRouteRecord>> fetchTransportRoutes() const;
    // By route name, then learner name; inactive riders too.
    Fetched<QList<TransportAllocationRecord>> fetchTransportAllocations() const;
};

} // namespace quellora
