#include "core/welfare/TransportStore.h"

#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/finance/LedgerRecorder.h"
#include "core/learners/TeacherScopes.h"
#include "core/security/AccessPolicy.h"
#include "core/util/Amounts.h"
#include "core/util/Phones.h"
#include "core/welfare/WelfareRows.h"
#include "core/welfare/WelfareText.h"

namespace quellora {

using welfare::orDefault;

bool TransportStore::saveTransportRoute(const TransportRouteRecord &record, QString *error) {
    const QString name = trimmedOrEmpty(record.route_name);
    if (name.isEmpty()) return refuse(error, QStringLiteral("Bus route name is required."));
    // A free route keeps a fee of 0; a fee below it is refused, not quietly made free.
    const QString refusal =
        amountRefusal(record.term_fee, AmountSign::NotNegative, QStringLiteral("The term fee"));
    if (!refusal.isEmpty()) return refuse(error, refusal);
    QString driverPhone;
    if (!phoneToStore(QStringLiteral("Driver Mobile"), record.driver_phone, &driverPhone, error))
        return false;
    const bool isNew = record.id < 1;
    // Checked and written under one lock.
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, transaction.openError());
    if (!welfare::nameIsFree(m_db, QLatin1StringView("transport_routes"), QLatin1StringView("route_name"),
                             name, isNew ? 0 : record.id, QStringLiteral("A route named %1 already exists."),
                             error))
        return false;
    SqlQuery save(m_db, isNew
                            ? QStringLiteral("INSERT INTO transport_routes (route_name, vehicle_reg, "
                                             "driver_name, driver_phone, pickup_zones, term_fee, "
                                             "insurance_expiry, inspection_expiry, status) VALUES (?, ?, ?, "
                                             "?, ?, ?, ?, ?, ?)")
                            : QStringLiteral("UPDATE transport_routes SET route_name=?, vehicle_reg=?, "
                                             "driver_name=?, driver_phone=?, pickup_zones=?, term_fee=?, "
                                             "insurance_expiry=?, inspection_expiry=?, status=? WHERE id=?"));
    save.add(name)
        .add(trimmedOrEmpty(record.vehicle_reg))
        .add(trimmedOrEmpty(record.driver_name))
        .add(textOrEmpty(driverPhone))
        .add(trimmedOrEmpty(record.pickup_zones))
        .add(record.term_fee.toDouble())
        .add(trimmedOrEmpty(record.insurance_expiry))
        .add(trimmedOrEmpty(record.inspection_expiry))
        .add(orDefault(record.status, QStringLiteral("Active")));
    if (!isNew) save.add(record.id);
    return save.exec(error) && transaction.commit(error);
}

bool TransportStore::allocateTransport(int studentId, int routeId, const QString &tripMode,
                                       const QString &stopPoint, QString *error) {
    if (studentId < 1 || routeId < 1)
        return refuse(error, QStringLiteral("Select both a learner and a bus route."));
    if (!mayWriteForLearner(m_db, m_actor, studentId, AccessPolicy::transportScopeRefusal, error))
        return false;
    SqlQuery allocate(m_db,
                      QStringLiteral("INSERT INTO transport_allocations (student_id, route_id, trip_mode, "
                                     "stop_point, active) VALUES (?, ?, ?, ?, 1) ON CONFLICT(student_id) "
                                     "DO UPDATE SET route_id = excluded.route_id, trip_mode = "
                                     "excluded.trip_mode, stop_point = excluded.stop_point, active = 1"));
    allocate.add(studentId)
        .add(routeId)
        .add(orDefault(tripMode, QStringLiteral("Both Ways")))
        .add(trimmedOrEmpty(stopPoint));
    return allocate.exec(error);
}

int TransportStore::billTransportRoute(int routeId, const QString &term, const QString &academicYear,
                                       QString *error, bool shownAsCurrent) {
    if (!AccessPolicy::mayBillRoute(m_actor.role, error)) return 0;
    // The whole run holds the write lock: the test for an earlier invoice and the new one cannot
    // be overtaken by another workstation billing the same route, and the run costs one commit
    // instead of one per rider.
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) {
        refuse(error, transaction.openError());
        return 0;
    }

    QString routeName;
    Money fee;
    {
        SqlQuery route(m_db,
                       QStringLiteral("SELECT route_name, term_fee FROM transport_routes WHERE id = ?"));
        route.add(routeId);
        // A route that could not be read is no route that is not there.
        if (!route.exec(error)) return 0;
        const bool found = route.next();
        if (route.failed()) {
            refuse(error, route.errorText());
            return 0;
        }
        if (!found) {
            refuse(error, QStringLiteral("Transport route not found."));
            return 0;
        }
        routeName = route.text("route_name");
        fee = route.money("term_fee");
    }
    if (!fee.isPositive()) {
        refuse(error, QStringLiteral("Route term fee must be greater than zero."));
        return 0;
    }

    const Fetched<SchoolPeriod> period = settings().readPeriod(term, academicYear);
    if (!period.ok()) {
        refuse(error, period.why());
        return 0;
    }
    // Read under the run's own lock: a closing at another desk while the bursar was asked would
    // otherwise bill the riders under the term just closed.
    if (shownAsCurrent && !settings().periodStillCurrent(period.value(), error)) return 0;
    const QString &billedTerm = period.value().term;
    const QString &billedYear = period.value().year;
    const QString votehead = QStringLiteral("Transport (%1)").arg(routeName);
    // A route's fee raised after its riders were billed leaves them billed short: what is missing
    // is billed as a difference, named so, and counted with the first invoice by the next run.
    const QString differenceVotehead = votehead + QStringLiteral(" (difference)");
    // The route's invoices are found by its id, which its reference carries, never by its name:
    // a route renamed after its term bill has billed its riders all the same.
    const QString reference = QStringLiteral("BUS-%1").arg(routeId);
    // A teacher bills only the riders of their own classes.
    const Fetched<LearnerReach> reach = LearnerReach::of(m_db, m_actor);
    if (!reach.ok()) {
        refuse(error, reach.why());
        return 0;
    }

    // The riders still on the register (a learner who left keeps no bus place to bill) and what
    // this route's invoices of the term already bill each of them, in one statement; each look-up
    // is a seek in the ledger's index of the term's invoices.
    struct Pending {
        int rider = 0;
        Money billed;
    };
    QList<Pending> pending;
    int outsideReach = 0;
    {
        SqlQuery riders(
            m_db, QStringLiteral("SELECT ta.student_id, (SELECT ") +
                      centsTotalSql(QStringLiteral("f.amount")) +
                      QStringLiteral(" FROM fee_transactions f WHERE f.tx_type = 'INVOICE' AND f.term = "
                                     ":term AND f.academic_year = :year AND f.student_id = ta.student_id "
                                     "AND f.reference_code = :reference) AS billed_cents FROM "
                                     "transport_allocations ta JOIN students s ON s.id = ta.student_id "
                                     "WHERE ta.route_id = :route AND ta.active = 1 AND s.status = "
                                     "'Active' ORDER BY ta.id ASC"));
        riders.bind(QStringLiteral(":reference"), reference)
            .bind(QStringLiteral(":term"), billedTerm)
            .bind(QStringLiteral(":year"), billedYear)
            .bind(QStringLiteral(":route"), routeId);
        // A failed read would bill nobody or, worse, everybody again; the run stops instead.
        if (!riders.exec(error)) return 0;
        while (riders.next()) {
            const Money billed = riders.centsTotal("billed_cents");
            if (billed >= fee) continue;
            const int rider = riders.integer("student_id");
            if (reach.value().reaches(rider))
                pending.append({rider, billed});
            else
                ++outsideReach;
        }
        if (riders.failed()) {
            refuse(error, riders.errorText());
            return 0;
        }
    }
    if (pending.isEmpty() && outsideReach > 0) {
        refuse(error,
               QStringLiteral("The %1 rider(s) of this route still to be billed for %2 %3 are not in your "
                              "classes; none was billed.")
                   .arg(QString::number(outsideReach), billedTerm, billedYear));
        return 0;
    }

    FeeTransactionRecord invoice;
    invoice.tx_type = QStringLiteral("INVOICE");
    invoice.votehead = votehead;
    invoice.payment_method = QStringLiteral("Transport Billing");
    invoice.reference_code = reference;
    invoice.amount = fee;
    invoice.term = billedTerm;
    invoice.academic_year = billedYear;
    QList<FeeTransactionRecord> invoices;
    invoices.reserve(pending.size());
    for (const Pending &rider : std::as_const(pending)) {
        invoices << invoice;
        invoices.last().student_id = rider.rider;
        if (rider.billed.isPositive()) {
            invoices.last().votehead = differenceVotehead;
            invoices.last().amount = fee - rider.billed;
        }
    }
    // A rider's invoice refused alone is told in error; the others are still billed.
    const int billed = LedgerRecorder(m_db, m_actor).recordEach(invoices, error, error);
    if (billed < 0) return 0;
    return transaction.commit(error) ? billed : 0;
}

Fetched<QList<TransportRouteRecord>> TransportStore::fetchTransportRoutes() const {
    // The counts beside a narrowed rider register are of the same learners as its rows.
    const Fetched<LearnerReach> reach = LearnerReach::of(m_db, m_actor);
    if (!reach.ok()) return failedAs<QList<TransportRouteRecord>>(reach);
    const QString reached = reach.value().clause(QStringLiteral(" AND "), QStringLiteral("ta.student_id"));
    SqlQuery query(m_db, QStringLiteral("SELECT tr.id, tr.route_name, tr.vehicle_reg, tr.driver_name, "
                                        "tr.driver_phone, tr.pickup_zones, tr.term_fee, tr.insurance_expiry, "
                                        "tr.inspection_expiry, tr.status, (SELECT COUNT(*) FROM "
                                        "transport_allocations ta WHERE ta.route_id = tr.id AND ta.active = "
                                        "1%1) AS riders FROM transport_routes tr ORDER BY tr.route_name ASC")
                             .arg(reached));
    reach.value().bind(query);
    const auto read = [](const SqlQuery &q) {
        TransportRouteRecord r;
        r.id = q.integer("id");
        r.route_name = q.text("route_name");
        r.vehicle_reg = q.text("vehicle_reg");
        r.driver_name = q.text("driver_name");
        r.driver_phone = q.text("driver_phone");
        r.pickup_zones = q.text("pickup_zones");
        r.term_fee = q.money("term_fee");
        r.insurance_expiry = q.text("insurance_expiry");
        r.inspection_expiry = q.text("inspection_expiry");
        r.status = q.text("status");
        r.riders = q.integer("riders");
        return r;
    };
    return fetchRows(query, read);
}

Fetched<QList<TransportAllocationRecord>> TransportStore::fetchTransportAllocations() const {
    const Fetched<LearnerReach> reach = LearnerReach::of(m_db, m_actor);
    if (!reach.ok()) return failedAs<QList<TransportAllocationRecord>>(reach);
    const QString reached = reach.value().clause(QStringLiteral(" WHERE "), QStringLiteral("ta.student_id"));
    SqlQuery query(m_db,
                   QStringLiteral("SELECT ta.id, s.id AS student_id, s.admission_no, s.full_name, "
                                  "s.grade_level, tr.id AS route_id, tr.route_name, ta.trip_mode, "
                                  "ta.stop_point, ta.active FROM transport_allocations ta JOIN students s "
                                  "ON s.id = ta.student_id JOIN transport_routes tr ON tr.id = ta.route_id") +
                       reached + QLatin1String(" ORDER BY tr.route_name ASC, s.full_name ASC"));
    reach.value().bind(query);
    const auto read = [](const SqlQuery &q) {
        TransportAllocationRecord r;
        r.id = q.integer("id");
        welfare::readLearnerColumns(q, r);
        r.route_id = q.integer("route_id");
        r.route_name = q.text("route_name");
        r.trip_mode = q.text("trip_mode");
        r.stop_point = q.text("stop_point");
        r.active = q.flag("active");
        return r;
    };
    return fetchRows(query, read);
}

} // namespace quellora
