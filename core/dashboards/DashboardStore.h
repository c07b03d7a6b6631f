#pragma once

#include "core/dashboards/DashboardSummary.h"
#include "core/database/DataStore.h"

#include <QDate>
#include <QTime>

namespace quellora {

// The figures behind the dashboards, the daily digest and the portal's status.
class DashboardStore : public DataStore {
public:
    DashboardStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // As of the clock's date and time, read once. Never fails: a figure whose query failed stays
    // at zero or empty.
    DashboardSummary fetchDashboardSummary() const;
    // As of the given local date and wall-clock time.
    DashboardSummary fetchDashboardSummary(const QDate &today, const QTime &now) const;
};

} // namespace quellora
