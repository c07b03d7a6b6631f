#pragma once

#include "core/dashboards/DashboardSummary.h"
#include "services/portal/SchoolLanServer.h"

#include <QThread>

// Each set gives its routes of the table their work; the server calls them once, when it is made.
namespace quellora {

// A route's JSON reply.
inline void replyJson(LanExchange &exchange, int status, const QByteArray &reason, const QByteArray &body) {
    exchange.server->writeHttpResponse(exchange, status, reason, kLanJsonType, body);
}

// Totals that could not be read are a failure on the phone, never a school that took nothing;
// the database's own text stays at the desk.
inline void replyUnreadTotals(LanExchange &exchange) {
    replyJson(exchange, 500, "Internal Server Error", lanFailure(unreadTotalsText() + u'.'));
}

// A read the school's records failed, answered with the sentence that says what was not read
// and what was not done (a period unread: "…so nothing was saved"); never a guessed answer.
inline void replySchoolFailure(LanExchange &exchange, const Failure &failure) {
    replyJson(exchange, 500, "Internal Server Error", lanFailure(failure));
}

// A reply about the school, with its name, campus, currency, term and year; a school whose
// settings could not be read is answered 500 with the sentence, never under a made-up name or term.
inline void replyWithSchoolInfo(LanExchange &exchange, QJsonObject reply) {
    const Fetched<bool> answered = SchoolLanServer::appendSchoolInfo(reply);
    if (!answered.ok()) {
        replySchoolFailure(exchange, answered.failure());
        return;
    }
    replyJson(exchange, 200, "OK", lanJson(reply));
}

// Records that could not be read are a failure on the phone, never an empty register, a
// learner who is not there or a day nobody was marked.
inline void replyUnreadRecords(LanExchange &exchange) {
    replyJson(exchange, 500, "Internal Server Error", lanFailure(lanReadFailureText()));
}

// Tells the desktop what a portal request did, naming the caller in the sentence.
// Told on the desk's thread, ahead of the reply, whichever thread the route ran on.
inline void announceLanAction(const LanExchange &exchange, const QString &sentence) {
    SchoolLanServer *server = exchange.server;
    QMetaObject::invokeMethod(
        server, [server, sentence] { emit server->lanActionExecuted(sentence); },
        QThread::currentThread() == server->thread() ? Qt::DirectConnection : Qt::QueuedConnection);
}

// The caller as an operation that names its recorder by the acting user's full name should
// see it: a portal caller has no full name, and the row must name the caller rather than a
// generic "Bursar".
inline UserRecord recordingCaller(const LanCaller &caller) {
    UserRecord user = caller.user;
    user.fullName = caller.userName;
    return user;
}

// A row a write names, and what a phone reads when there is no such row.
struct LanReference {
    const char *table;
    qint64 id;
    const char *missing;
};
inline LanReference learnerReference(qint64 id) {
    return {"students", id, "Learner not found."};
}

// Why a store refused a route's write, as a phone reads it. A store's own refusal is a sentence
// and passes as it is, whatever it quotes; a failure of the database (its trouble carried from
// the statement, see FailureWatch) never does: a clash with a reference to a row that is not
// there reads as the first of the references that names no row, a repeated unique value as
// `duplicate`, any other failure as lanDatabaseFailureText().
QString lanWriteRefusal(const Failure &failure, const QList<LanReference> &references = {},
                        const QString &duplicate = QString());

// A write a store refused, answered: its own sentence (or a reference or duplicate it names) is
// the request's fault, 400; a failure of the database, a read inside the write included, is the
// school's, 500 with lanDatabaseFailureText; a caller whose session ended before the write
// committed, 401 with why. Never an answer that reads as a figure.
inline void replyRefusedWrite(LanExchange &exchange, const Failure &failure,
                              const QList<LanReference> &references = {},
                              const QString &duplicate = QString()) {
    const QString said = lanWriteRefusal(failure, references, duplicate);
    // The caller's session ended before the write could commit: the phone is to sign in again.
    if (failure.is(EngineTrouble::SignedOut)) {
        replyJson(exchange, 401, "Unauthorized", lanFailure(said));
        return;
    }
    const bool school = isDatabaseFailure(failure) && said == lanDatabaseFailureText();
    replyJson(exchange, school ? 500 : 400, school ? "Internal Server Error" : "Bad Request",
              lanFailure(said));
}

// The daily digest, the attendance terminal, the finance overview, expenses, bursaries and
// credit notes.
void attachFinanceRoutes();
// The school store's stock list, items and stock movements.
void attachStoreRoutes();
// Boarding, transport, the sickbay and discipline registers.
void attachWelfareRoutes();
// The learner list, a learner's record and recording a mark.
void attachAcademicRoutes();
// Projects, clubs, the asset register and pocket-money wallets.
void attachTierTwoRoutes();

} // namespace quellora
