/*
 * Holds the table that decides which portal path and method exist, who may use each and whether it
 * changes data, and runs the work attached to a route. Route code attaches its function through
 * setLanRouteHandler, which keeps it in a side hash and puts one shared checking function into the
 * table. That function finds the route again from the request, refuses a body with badly typed
 * numbers, and only then calls the work. The hash and the set of GUI-thread routes are both keyed
 * by the address of a table entry, so those addresses must stay put. Separately, lanWriteRefusal
 * turns a failed write into a sentence a phone can show.
 */
#include "services/portal/LanRoutes.h"

#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"
#include "core/database/EngineWords.h"
#include "core/database/SqlQuery.h"
#include "services/portal/LanBodyFields.h"
#include "services/portal/PortalRouteSets.h"
#include "services/portal/SchoolLanServer.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>

using namespace Qt::StringLiterals;

namespace quellora {

// The role is kept as claimed in caller.role, while user.role becomes "Parent" when the rights
// derived from it are a parent's. Code that compares role names must therefore pick the right one
// of the two.
LanCaller LanCaller::fromClaims(const QString &userName, const QString &role) {
    LanCaller caller;
    caller.userName = userName;
    caller.role = role;
    caller.rights = AccessPolicy::portalRights(role);
    caller.user.id = 0;
    caller.user.username = userName;
    caller.user.role = caller.rights.isParent() ? QStringLiteral("Parent") : role;
    caller.user.active = true;
    return caller;
}

// The switch has no default, so a compiler can warn when a gate is added to the enum without a
// case here.
bool lanGateAdmits(LanGate gate, const LanCaller &caller) {
    const AccessPolicy::PortalRights &r = caller.rights;
    switch (gate) {
    case LanGate::Token:
        return true;
    case LanGate::Principal:
        return r.isPrincipal;
    case LanGate::AttendanceTaker:
        return r.canTakeAttendance;
    case LanGate::Finance:
        return r.canManageFinance;
    case LanGate::Store:
        return r.canManageStore;
    case LanGate::Staff:
        return r.isStaff;
    case LanGate::NotParent:
        return !r.isParent();
    case LanGate::HardwareScanner:
        return r.canManageFinance || r.isPrincipal || r.isStaff;
    case LanGate::StaffOrPrincipal:
        return r.isStaff || r.isPrincipal;
    case LanGate::FinanceOrPrincipal:
        return r.canManageFinance || r.isPrincipal;
    case LanGate::StaffOrFinance:
        return r.isStaff || r.canManageFinance;
    case LanGate::MarksRecorder:
        return r.canRecordMarks;
    }
    // Reached only by a value outside the enumerators, which is refused.
    return false;
}

namespace {

// These bodies are sent as they stand, with "ok" before "message"; lanFailure builds the members
// in the opposite order, so swapping one for the other changes the bytes of the reply.
constexpr const char *kPrincipalOnly = R"({"ok":false,"message":"Principal authorization required."})";
constexpr const char *kInsufficientRole = R"({"ok":false,"message":"Insufficient role permissions."})";
constexpr const char *kFinanceOnly = R"({"ok":false,"message":"Principal or Bursar access required."})";
constexpr const char *kStoreOnly =
    R"({"ok":false,"message":"Storekeeper, Bursar, or Principal access required."})";
constexpr const char *kWelfareOnly = R"({"ok":false,"message":"Staff welfare access required."})";
constexpr const char *kInsufficient = R"({"ok":false,"message":"Insufficient permissions."})";
constexpr const char *kStaffOnly = R"({"ok":false,"message":"Staff access required."})";

} // namespace

namespace {

// Built on first use, so code that attaches a handler during static initialisation finds it ready.
// Entries must not be added, removed or moved afterwards, and no copy of the list should be held
// while it is walked through this non-const reference: either could move the entries and leave the
// pointers used as keys elsewhere stale.
QList<LanRoute> &routeTable() {
    static QList<LanRoute> table = {
        {"/api/status", nullptr, LanGate::Token, "", false, nullptr},
        {"/api/send-digest", "POST", LanGate::Principal, kPrincipalOnly, true, nullptr},
        {"/api/sync-zkteco", "POST", LanGate::AttendanceTaker, kInsufficientRole, true, nullptr},
        {"/api/finance-ops", "GET", LanGate::Finance, kFinanceOnly, false, nullptr},
        {"/api/record-expense", "POST", LanGate::Finance, kFinanceOnly, true, nullptr},
        {"/api/record-bursary-or-credit", "POST", LanGate::Finance, kFinanceOnly, true, nullptr},
        {"/api/store", "GET", LanGate::Store, kStoreOnly, false, nullptr},
        {"/api/store/item", "POST", LanGate::Store, kStoreOnly, true, nullptr},
        {"/api/store/tx", "POST", LanGate::Store, kStoreOnly, true, nullptr},
        {"/api/welfare", "GET", LanGate::Staff, kWelfareOnly, false, nullptr},
        {"/api/welfare/house-points", "POST", LanGate::Staff, kInsufficient, true, nullptr},
        {"/api/welfare/sickbay", "POST", LanGate::Staff, kInsufficient, true, nullptr},
        {"/api/welfare/discipline", "POST", LanGate::Staff, kInsufficient, true, nullptr},
        {"/api/welfare/discipline-status", "POST", LanGate::Staff, kInsufficient, true, nullptr},
        {"/api/welfare/bill-transport", "POST", LanGate::Finance, kFinanceOnly, true, nullptr},
        // The device list is read by scanning, which stores what it finds.
        {"/api/hardware", "GET", LanGate::NotParent, kStaffOnly, true, nullptr},
        {"/api/hardware/scan", "POST", LanGate::HardwareScanner,
         R"({"ok":false,"message":"Admin, Bursar, or Staff access required."})", true, nullptr},
        {"/api/generate-duties", "POST", LanGate::Principal, kPrincipalOnly, true, nullptr},
        {"/api/mark-attendance", "POST", LanGate::AttendanceTaker,
         R"({"ok":false,"message":"Insufficient role permissions to mark attendance."})", true, nullptr},
        {"/api/mark-gate-return", "POST", LanGate::AttendanceTaker, kInsufficientRole, true, nullptr},
        {"/api/attendance-punch", "POST", LanGate::AttendanceTaker, kInsufficientRole, true, nullptr},
        {"/api/generate-timetable", "POST", LanGate::Principal, kPrincipalOnly, true, nullptr},
        {"/api/tier2", "GET", LanGate::NotParent, kStaffOnly, false, nullptr},
        {"/api/projects", "POST", LanGate::StaffOrPrincipal, kStaffOnly, true, nullptr},
        {"/api/clubs/enroll", "POST", LanGate::StaffOrPrincipal, kStaffOnly, true, nullptr},
        {"/api/assets", "POST", LanGate::FinanceOrPrincipal, kFinanceOnly, true, nullptr},
        {"/api/pocket-money/tx", "POST", LanGate::StaffOrFinance, kStaffOnly, true, nullptr},
        {"/api/students", "GET", LanGate::Token, "", false, nullptr},
        {"/api/student-detail", "GET", LanGate::Token, "", false, nullptr},
        {"/api/record-assessment", "POST", LanGate::MarksRecorder,
         R"({"ok":false,"message":"Only Principals, Deans, or Teachers can record marks."})", true, nullptr},
    };
    return table;
}

} // namespace

namespace {

// The name is a view of a string literal and owns nothing, so it must not be built from a
// temporary string.
struct TypedMember {
    QLatin1String name;
    lanbody::Kind kind;
};

constexpr lanbody::Kind kWhole = lanbody::Kind::WholeNumber;
constexpr lanbody::Kind kNumber = lanbody::Kind::Number;

// The number members each route reads from its body. One sent as a fraction, beyond an int's
// range or as another JSON type would be read as "not sent" and stored as 0 or a default (a
// stock of 140 set to 0, an edit made a new item), so the request is refused before the route
// runs. (The elements of a batch of attendance marks are judged one by one by their route,
// which skips those it cannot take.)
const QHash<QByteArray, QList<TypedMember>> &typedMembers() {
    // Keyed by path alone, so a second method added on one of these paths would get the same
    // checks. A number member that a route newly reads needs an entry here to be checked before
    // the route runs.
    static const QHash<QByteArray, QList<TypedMember>> members{
        {"/api/record-assessment", {{"student_id"_L1, kWhole}, {"score"_L1, kNumber}}},
        {"/api/record-expense", {{"amount"_L1, kNumber}}},
        {"/api/record-bursary-or-credit", {{"student_id"_L1, kWhole}, {"amount"_L1, kNumber}}},
        {"/api/store/item",
         {{"id"_L1, kWhole},
          {"quantity_in_stock"_L1, kWhole},
          {"min_reorder_level"_L1, kWhole},
          {"unit_cost"_L1, kNumber}}},
        {"/api/store/tx", {{"item_id"_L1, kWhole}, {"quantity"_L1, kWhole}}},
        {"/api/welfare/house-points", {{"dorm_id"_L1, kWhole}, {"delta_points"_L1, kWhole}}},
        {"/api/welfare/sickbay", {{"student_id"_L1, kWhole}}},
        {"/api/welfare/discipline", {{"student_id"_L1, kWhole}}},
        {"/api/welfare/discipline-status", {{"case_id"_L1, kWhole}}},
        {"/api/welfare/bill-transport", {{"route_id"_L1, kWhole}}},
        {"/api/mark-attendance", {{"student_id"_L1, kWhole}}},
        {"/api/projects", {{"student_id"_L1, kWhole}, {"score"_L1, kNumber}, {"max_score"_L1, kNumber}}},
        {"/api/clubs/enroll", {{"club_id"_L1, kWhole}, {"student_id"_L1, kWhole}}},
        {"/api/assets", {{"purchase_value"_L1, kNumber}}},
        {"/api/pocket-money/tx", {{"student_id"_L1, kWhole}, {"amount"_L1, kNumber}}},
    };
    return members;
}

// The routes' own work, keyed by the table entry it belongs to; the table itself holds the
// check that runs first.
QHash<const LanRoute *, LanHandler> &routeWork() {
    // A route with no entry yields a null function from value(), which is how "no work yet" is
    // told. Nothing locks this hash, so it is to be filled before worker threads look routes up in
    // it.
    static QHash<const LanRoute *, LanHandler> work;
    return work;
}

// A LanHandler is a plain function pointer and cannot carry its route, so the route is looked up
// again from the request's path and method.
void checkedRoute(LanExchange &exchange) {
    const LanRoute *route = findLanRoute(exchange.request.path, exchange.request.method);
    const LanHandler work = route ? routeWork().value(route) : nullptr;
    if (!work) return;
    const auto members = typedMembers().constFind(QByteArray(route->path));
    if (members != typedMembers().cend()) {
        const QJsonObject body = exchange.request.jsonBody();
        // The first bad member ends the request: a pocket-money body with both "student_id" and
        // "amount" wrong is answered for "student_id" only, and the work never starts, so it
        // stores nothing.
        for (const TypedMember &member : *members) {
            const QString refusal = lanbody::refusal(body, member.name, member.kind);
            if (refusal.isEmpty()) continue;
            exchange.server->writeHttpResponse(exchange, 400, "Bad Request", kLanJsonType,
                                               lanFailure(refusal));
            return;
        }
    }
    work(exchange);
}

} // namespace

// References are tried in the order given and the first one missing names the reply: if the first
// id has a row and the second has none, the second's sentence is returned. The duplicate sentence
// is used only when no reference was found missing.
QString lanWriteRefusal(const Failure &failure, const QList<LanReference> &references,
                        const QString &duplicate) {
    // A refusal already in the program's own words passes through unchanged.
    if (!isDatabaseFailure(failure)) return failure.text;
    // A constraint's refusal: a reference that names no row, else a unique value already held.
    const bool clash = failure.is(EngineTrouble::Clash);
    if (clash) {
        const QSqlDatabase db = DatabaseManager::instance()->database();
        for (const LanReference &reference : references) {
            const QString table = QString::fromLatin1(reference.table);
            // A table name cannot be bound as a parameter and goes into the SQL text, so only
            // names from the schema are let through; the id is bound.
            if (!isSchemaTable(table)) continue;
            SqlQuery row(db, QStringLiteral("SELECT 1 AS found FROM %1 WHERE id = ?").arg(table));
            row.add(reference.id);
            // Only a lookup that ran and found no row counts as missing. One that fails proves
            // nothing about the reference, so the loop goes on.
            if (row.exec() && !row.next()) return QString::fromLatin1(reference.missing);
        }
    }
    if (!duplicate.isEmpty() && clash) return duplicate;
    return lanDatabaseFailureText();
}

const QList<LanRoute> &lanRoutes() {
    return routeTable();
}

// Both strings must match exactly. qstrcmp treats two nulls as equal and null as different from
// any text, so the route that takes every method is found by passing a null method, not "GET".
bool setLanRouteHandler(const char *path, const char *method, LanHandler handler) {
    for (LanRoute &route : routeTable()) {
        if (qstrcmp(route.path, path) != 0 || qstrcmp(route.method, method) != 0) continue;
        routeWork().insert(&route, handler);
        // The table gets the checking function, never the work itself, so the number checks cannot
        // be skipped through the table. A null handler takes the route back to its unbuilt state.
        route.handler = handler ? checkedRoute : nullptr;
        return true;
    }
    return false;
}

// Calling the returned function directly bypasses the number checks; giving it back to
// setLanRouteHandler puts them in front again. Null means either no such route or no work
// attached.
LanHandler lanRouteWork(const char *path, const char *method) {
    for (const LanRoute &route : routeTable())
        if (qstrcmp(route.path, path) == 0 && qstrcmp(route.method, method) == 0)
            return routeWork().value(&route);
    return nullptr;
}

namespace {
QSet<const LanRoute *> &routesOnWindow() {
    static QSet<const LanRoute *> routes;
    return routes;
}
} // namespace

// Repeating a call changes nothing, and removing a route that was never marked still returns true,
// since the result only tells whether the route exists.
bool keepLanRouteOnWindow(const char *path, const char *method, bool keep) {
    for (const LanRoute &route : routeTable()) {
        if (qstrcmp(route.path, path) != 0 || qstrcmp(route.method, method) != 0) continue;
        if (keep)
            routesOnWindow().insert(&route);
        else
            routesOnWindow().remove(&route);
        return true;
    }
    return false;
}

// Accepts null, so the result of findLanRoute can be passed straight in.
bool lanRouteKeepsWindow(const LanRoute *route) {
    return route && routesOnWindow().contains(route);
}

// Matching is exact and case-sensitive, and the first fitting entry wins. A known path with the
// wrong method gives null just as an unknown path does: GET on "/api/store/item" finds nothing. A
// route found may still have a null handler.
const LanRoute *findLanRoute(const QString &path, const QString &method) {
    for (const LanRoute &route : lanRoutes()) {
        if (path != QLatin1String(route.path)) continue;
        if (route.method && method != QLatin1String(route.method)) continue;
        return &route;
    }
    return nullptr;
}

} // namespace quellora
