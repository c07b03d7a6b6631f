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
};

} // namespace

Fetched<RequestAnswers::Claim> RequestAnswers::claim(const QString &caller, const QString &route,
                                                     const QString &id, LanReply *kept) const {
    using Claimed = Fetched<Claim>;
    // Under the write lock from the start: two desks given the same press at once take turns,
    // and the second finds the first's claim.
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return Claimed::failed(transaction.openError());
    const QDateTime now = Clock::currentDateTimeUtc();
    SqlQuery forget(m_db, QStringLiteral("DELETE FROM portal_request_answers WHERE received_at < ?"));
    forget.add(now.addSecs(-kKeptSeconds).toString(Qt::ISODateWithMs));
    QString error;
    if (!forget.exec(&error)) return Claimed::failed(error);
    SqlQuery find(m_db, QStringLiteral("SELECT status, reason, body, answered FROM portal_request_answers "
                                       "WHERE caller = ? AND route = ? AND request_id = ?"));
    find.add(caller).add(route).add(id);
    const Fetched<std::optional<Kept>> found = fetchOneRow(find, [](const SqlQuery &row) {
        return Kept{{row.integer("status"), row.text("reason").toLatin1(), row.value("body").toByteArray()},
                    row.integer("answered") != 0};
    });
    if (!found.ok()) return failedAs<Claim>(found);
    if (found.value()) {
        if (!found.value()->answered) return Claimed::rows(Claim::UnderWay);
        if (kept) *kept = found.value()->answer;
        return Claimed::rows(Claim::Answered);
    }
    SqlQuery take(m_db, QStringLiteral("INSERT INTO portal_request_answers (caller, route, request_id, "
                                       "received_at) VALUES (?, ?, ?, ?)"));
    take.add(caller).add(route).add(id).add(now.toString(Qt::ISODateWithMs));
    if (!take.exec(&error) || !transaction.commit(&error)) return Claimed::failed(error);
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
