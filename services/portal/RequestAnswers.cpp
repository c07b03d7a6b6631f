#include "services/portal/RequestAnswers.h"

#include "core/database/OneRow.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/util/Clock.h"

#include <QCryptographicHash>

namespace quellora {

namespace {

struct Kept {
    LanReply answer;
    bool answered = false;
    bool samePress = false;
};

// Fixed in length whatever a phone sends as its device, and never a device id kept in the clear:
// with a press's id it would fetch the press's answer.
QString digestOf(const QString &text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::function<void(const QString &)> &claimHook() {
    static std::function<void(const QString &)> hook;
    return hook;
}

bool namesDevice(const QString &device) {
    return !device.isEmpty() && device.size() <= RequestAnswers::kMaxIdLength &&
           !holdsControlCharacters(device);
}

} // namespace

void setPressClaimHook(std::function<void(const QString &route)> hook) {
    claimHook() = std::move(hook);
}

PressOwner pressOwner(const QString &userName, const QString &role, const QString &device,
                      const QString &session, bool sharedAccount) {
    const QString account = userName + QLatin1Char('\n') + role;
    const QString trimmedDevice = device.trimmed();
    QString whose = QStringLiteral("account");
    if (namesDevice(trimmedDevice))
        whose = QStringLiteral("device\n") + trimmedDevice;
    else if (sharedAccount)
        whose = QStringLiteral("session\n") + session;
    return {digestOf(account), digestOf(account + QLatin1Char('\n') + whose), userName};
}

Fetched<RequestAnswers::Claim> RequestAnswers::claim(const PressOwner &owner, const QString &route,
                                                     const QString &id, const QByteArray &digest,
                                                     LanReply *kept) const {
    using Claimed = Fetched<Claim>;
    if (const std::function<void(const QString &)> hook = claimHook()) hook(route);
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
    find.add(owner.key).add(id).add(route).add(digestText);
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
    // The trail's newest entry now: whatever the run enters after it under the owner's name is
    // what the press stored.
    SqlQuery take(m_db,
                  QStringLiteral("INSERT INTO portal_request_answers (caller, account, actor, route, "
                                 "request_id, request_digest, received_at, audit_mark) VALUES (?, ?, ?, "
                                 "?, ?, ?, ?, (SELECT COALESCE(MAX(id), 0) FROM audit_logs))"));
    take.add(owner.key)
        .add(owner.account)
        .add(owner.actor)
        .add(route)
        .add(id)
        .add(digestText)
        .add(now.toString(Qt::ISODateWithMs));
    // The device's oldest answers go first: a retry comes soon after its press, or not at all.
    // Another device's are its own, however many presses this one sends.
    SqlQuery bound(m_db,
                   QStringLiteral("DELETE FROM portal_request_answers WHERE caller = ? AND rowid NOT IN "
                                  "(SELECT rowid FROM portal_request_answers WHERE caller = ? "
                                  "ORDER BY received_at DESC, rowid DESC LIMIT ?)"));
    bound.add(owner.key).add(owner.key).add(kKeptPerDevice);
    // Of the account's devices, those that pressed longest ago go first; only a device new to the
    // answers kept can make them too many.
    SqlQuery known(m_db, QStringLiteral("SELECT 1 FROM portal_request_answers WHERE caller = ? LIMIT 1"));
    known.add(owner.key);
    const Fetched<std::optional<bool>> seen = fetchOneRow(known, [](const SqlQuery &) { return true; });
    if (!seen.ok()) return failedAs<Claim>(seen);
    SqlQuery devices(m_db,
                     QStringLiteral("DELETE FROM portal_request_answers WHERE account = ? AND caller NOT "
                                    "IN (SELECT caller FROM portal_request_answers WHERE account = ? "
                                    "GROUP BY caller ORDER BY MAX(received_at) DESC, MAX(rowid) DESC "
                                    "LIMIT ?)"));
    devices.add(owner.account).add(owner.account).add(kKeptDevicesPerAccount);
    const bool newDevice = !seen.value().has_value();
    if (!take.exec(&error) || !bound.exec(&error) || (newDevice && !devices.exec(&error)) ||
        !transaction.commit(&error))
        return Claimed::failed(error);
    return Claimed::rows(Claim::Taken);
}

bool RequestAnswers::settle(const PressOwner &owner, const QString &route, const QString &id,
                            const LanReply &answer) const {
    // An answer that is not ok is kept too when the run stored anything (the digest queued for a
    // gateway nobody configured, a register marked in part): sent again, the press would store it
    // again.
    QString sql = QStringLiteral("UPDATE portal_request_answers SET status = ?, reason = ?, body = ?, "
                                 "answered = 1 WHERE caller = ? AND route = ? AND request_id = ?");
    if (!answer.saysDone())
        sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM audit_logs WHERE audit_logs.id > "
                              "portal_request_answers.audit_mark AND audit_logs.actor = "
                              "portal_request_answers.actor)");
    SqlQuery keep(m_db, sql);
    keep.add(answer.status)
        .add(QString::fromLatin1(answer.reason))
        .add(answer.body)
        .add(owner.key)
        .add(route)
        .add(id);
    if (!keep.exec()) return false;
    if (answer.saysDone() || keep.rowsAffected() > 0) return true;
    SqlQuery forget(m_db, QStringLiteral("DELETE FROM portal_request_answers WHERE caller = ? AND route = ? "
                                         "AND request_id = ? AND answered = 0"));
    forget.add(owner.key).add(route).add(id);
    return forget.exec();
}

} // namespace quellora
