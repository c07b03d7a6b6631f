#include "services/portal/RequestAnswers.h"

#include "core/database/OneRow.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/util/Clock.h"

namespace quellora {

namespace {

struct Kept {
    LanReply answer;
    bool answered = false;
    bool samePress = false;
};

} // namespace

Fetched<RequestAnswers::Claim> RequestAnswers::claim(const QString &caller, const QString &route,
                                                     const QString &id, const QByteArray &digest,
                                                     LanReply *kept) const {
    using Claimed = Fetched<Claim>;
    // Under the write lock from the start: two desks given the same press at once take turns,
    // and the second finds the first's claim.
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return Claimed::failed(transaction.openError());
    const QDateTime now = Clock::currentDateTimeUtc();
    SqlQuery forget(m_db, QStringLiteral("DELETE FROM portal_request_answers WHERE received_at < ?"));
    forget.add(now.addSecs(-kKeptSeconds).toString(Qt::ISODateWithMs));
    QString error;
    if (!forget.exec()) return Claimed::failed(forget.failure());
    // Found on any route: an id names one press, and a press has one route and one body.
    SqlQuery find(m_db, QStringLiteral("SELECT route, request_digest, status, reason, body, answered FROM "
                                       "portal_request_answers WHERE caller = ? AND request_id = ? "
                                       "ORDER BY (route = ? AND request_digest = ?) DESC LIMIT 1"));
    const QString digestText = QString::fromLatin1(digest);
    find.add(caller).add(id).add(route).add(digestText);
    const Fetched<std::optional<Kept>> found = fetchOneRow(find, [&](const SqlQuery &row) {
        return Kept{{row.integer("status"), row.text("reason").toLatin1(), row.value("body").toByteArray()},
                    row.integer("answered") != 0,
                    row.text("route") == route && row.text("request_digest") == digestText};
    });
    if (!found.ok()) return failedAs<Claim>(found);
    if (found.value()) {
        if (!found.value()->samePress) return Claimed::rows(Claim::OtherPress);
        if (!found.value()->answered) return Claimed::rows(Claim::UnderWay);
        if (kept) *kept = found.value()->answer;
        return Claimed::rows(Claim::Answered);
    }
    SqlQuery take(m_db, QStringLiteral("INSERT INTO portal_request_answers (caller, route, request_id, "
                                       "request_digest, received_at) VALUES (?, ?, ?, ?, ?)"));
    take.add(caller).add(route).add(id).add(digestText).add(now.toString(Qt::ISODateWithMs));
    // The session's oldest answers go first: a retry comes soon after its press, or not at all.
    SqlQuery bound(m_db,
                   QStringLiteral("DELETE FROM portal_request_answers WHERE caller = ? AND rowid NOT IN "
                                  "(SELECT rowid FROM portal_request_answers WHERE caller = ? "
                                  "ORDER BY received_at DESC, rowid DESC LIMIT ?)"));
    bound.add(caller).add(caller).add(kKeptPerSession);
    if (!take.exec(&error) || !bound.exec(&error) || !transaction.commit(&error))
        return Claimed::failed(error);
    return Claimed::rows(Claim::Taken);
}

bool RequestAnswers::settle(const QString &caller, const QString &route, const QString &id,
                            const LanReply &answer) const {
    if (!answer.saysDone()) {
        SqlQuery forget(m_db,
                        QStringLiteral("DELETE FROM portal_request_answers WHERE caller = ? AND route = ? "
                                       "AND request_id = ?"));
        forget.add(caller).add(route).add(id);
        return forget.exec();
    }
    SqlQuery keep(m_db, QStringLiteral("UPDATE portal_request_answers SET status = ?, reason = ?, body = ?, "
                                       "answered = 1 WHERE caller = ? AND route = ? AND request_id = ?"));
    keep.add(answer.status)
        .add(QString::fromLatin1(answer.reason))
        .add(answer.body)
        .add(caller)
        .add(route)
        .add(id);
    return keep.exec();
}

} // namespace quellora
