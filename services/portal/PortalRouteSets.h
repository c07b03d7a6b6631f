#pragma once

#include "services/portal/SchoolLanServer.h"

// Each set gives its routes of the table their work; the server calls them once, when it is made.
namespace quellora {

// A route's JSON reply.
inline void replyJson(LanExchange &exchange, int status, const QByteArray &reason, const QByteArray &body) {
    exchange.server->writeHttpResponse(exchange, status, reason, kLanJsonType, body);
}

// The learner list, a learner's record and recording a mark.
void attachAcademicRoutes();
// Projects, clubs, the asset register and pocket-money wallets.
void attachTierTwoRoutes();

} // namespace quellora
