#pragma once

#include "core/dashboards/DashboardSummary.h"
#include "core/database/DataStore.h"
#include "core/database/Fetched.h"

#include <QDate>
#include <QTime>

namespace quellora {

// Every learner on the register the acting user reaches (a teacher's own learners, everybody for
// the other roles), whatever their status: how many, and how many of them are boys, boarders and
// registered with a national or candidate number. A learner whose gender does not begin with "M"
// (either case) counts as a girl, empty genders included.
struct LearnerFigures {
    int learners = 0;
    int boys = 0;
    int boarders = 0;
    int registered = 0;

    friend bool operator==(const LearnerFigures &, const LearnerFigures &) = default;
};

// The figures behind the dashboards, the daily digest and the portal's status.
class DashboardStore : public DataStore {
public:
    DashboardStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // As of the clock's date and time, read once. Each figure, or group of figures read together,
    // is read or says why not; one failing leaves the others standing. The fee figures and the
    // term's collections are read only for an acting role shown the school's money; for any
    // other, nothing of the ledger is read and each says so (EngineTrouble::Withheld).
    DashboardSummary fetchDashboardSummary() const;
    // As of the given local date and wall-clock time.
    DashboardSummary fetchDashboardSummary(const QDate &today, const QTime &now) const;
    // Counted in SQL by gender and boarding group, so a school of thousands costs a few rows. A
    // read that fails, at the start or part-way, is a failure: no figures are no learners.
    [[nodiscard]] Fetched<LearnerFigures> fetchLearnerFigures() const;
};

} // namespace quellora
