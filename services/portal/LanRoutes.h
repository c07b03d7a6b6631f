#pragma once

#include "core/accounts/UserRecord.h"
#include "core/security/AccessPolicy.h"
#include "services/portal/LanExchange.h"

#include <QList>
#include <QPointer>
#include <QTcpSocket>

namespace quellora {

class SchoolLanServer;

// Who sent a portal request, from the claims of its verified session token.
struct LanCaller {
    QString userName;
    QString role;
    AccessPolicy::PortalRights rights;
    // Stands for the caller in the operations a route calls (audit actor, recorded-by names,
    // role checks): id 0, no full name, "Parent" for a parent.
    UserRecord user;

    static LanCaller fromClaims(const QString &userName, const QString &role);
};

// One request on its way through the server: what a route reads and where its reply goes.
struct LanExchange {
    SchoolLanServer *server = nullptr;
    QPointer<QTcpSocket> connection;
    QString clientAddress;
    LanRequest request;
    LanCaller caller;
    // The session the request came in, as a digest of its token: each sign-in is one, phones
    // paired with the Staff Access Code included, though they share an account.
    QString session;
    bool answered = false;
    // The status of the reply written or held, once answered.
    int answeredStatus = 0;
    // While set, the route's reply is held here instead of written: a request that carries the
    // id of a press is answered once its answer is kept for the press's repeats.
    bool holdsReply = false;
    LanReply heldReply;
    // Set by a route that answers later, from the event loop (a terminal that takes its time):
    // it keeps a copy of the exchange and answers through SchoolLanServer::answerLater, and
    // nothing waits for it meanwhile.
    bool deferred = false;
    // Whether a consultant sandbox was open at the desk when the request came in, as the GUI
    // thread saw it: the request may be answered on a worker thread.
    bool sandboxOpen = false;
    // The press a request with an id is, while its route runs: its key among the presses under
    // way, its route and its id.
    struct Press {
        QString key;
        QString route;
        QString id;
    } press;
};

// What the common code asks of the caller before a route's own work.
enum class LanGate {
    Token,
    Principal,
    AttendanceTaker,
    Finance,
    Store,
    Staff,
    NotParent,
    HardwareScanner,
    StaffOrPrincipal,
    FinanceOrPrincipal,
    StaffOrFinance,
    MarksRecorder
};

bool lanGateAdmits(LanGate gate, const LanCaller &caller);

using LanHandler = void (*)(LanExchange &);

struct LanRoute {
    const char *path;
    // Exactly as the request line must spell it; null takes every method.
    const char *method;
    LanGate gate;
    // Written byte for byte with 403 when the gate refuses; empty for the token-only routes.
    const char *refusal;
    // Writes the school's data: refused while a consultant sandbox is open.
    bool changesData;
    // Null until the route is built; such a route answers as an unknown one.
    LanHandler handler;
};

// Every API route but the sign-in, which the request handler takes before the token check.
const QList<LanRoute> &lanRoutes();
// Gives the route of that exact path and method its work; false when the table has no such
// route. Each route's own code attaches itself here.
bool setLanRouteHandler(const char *path, const char *method, LanHandler handler);
// The work setLanRouteHandler put on a route, or null: what a handler standing in for a route
// (a test's, telling when the route began) runs in turn.
LanHandler lanRouteWork(const char *path, const char *method);
// The route a path and method take, or null.
const LanRoute *findLanRoute(const QString &path, const QString &method);
// Marks the route of that exact path and method as one whose handler runs on the GUI thread:
// its work goes through the desk's own objects (a device, a gateway), which live there. Its
// request is still taken on a worker thread (the session, the gate and the press settled there,
// in the session's turn); only the handler is handed over, and the session's next request waits
// for it. False when the table has no such route. With keep false, the route runs on the workers.
bool keepLanRouteOnWindow(const char *path, const char *method, bool keep = true);
// Whether the route's handler runs on the GUI thread.
bool lanRouteKeepsWindow(const LanRoute *route);

inline const QByteArray kLanNotFoundBody =
    QByteArrayLiteral(R"({"ok":false,"message":"Endpoint not found."})");

} // namespace quellora
