#pragma once

#include "core/dashboards/DashboardSummary.h"
#include "core/database/DataStore.h"

namespace quellora {

// The figures behind the dashboards, the daily digest and the portal's status.
class DashboardStore : public DataStore {
public:
    DashboardStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // Never fails: a figure whose query failed stays at zero or empty.
    DashboardSummary fetchDashboardSummary() const;
};

} // namespace quellora
