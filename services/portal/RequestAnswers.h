#pragma once

#include "core/database/Fetched.h"
#include "services/portal/LanExchange.h"

#include <QSqlDatabase>
#include <QString>

namespace quellora {

// One press of a button on a phone is one request, however often it arrives: a double tap, or
// a retry after an answer the network lost. A writing request carries the id the page made for
// the press; the school file keeps the answer given to it, so a repeat from any connection or
// desk gets that answer and stores nothing again. Kept a day: no page retries a press later.
// Kept per session (the caller is the session, not the account: phones paired with the Staff
// Access Code share an account), and only a session's latest presses, so that no phone sending
// press after press grows the school file and every backup made that day.
class RequestAnswers {
public:
    static constexpr qsizetype kMaxIdLength = 128;
    static constexpr qint64 kKeptSeconds = 24 * 60 * 60;
    // A page retries its last few presses at most; a hundred leaves room for a busy morning.
    static constexpr int kKeptPerSession = 100;

    enum class Claim {
        Taken,     // new: this run answers it, and a repeat finds it under way meanwhile
        Answered,  // answered before with ok: the kept answer is given again
        UnderWay,  // received before and not answered (another desk at it, or cut off)
        OtherPress // the id came before with another route or body: it is another request's
    };

    explicit RequestAnswers(QSqlDatabase db) : m_db(std::move(db)) {}

    // The request of that caller, route and id, asking what `digest` names
    // (LanRequest::pressDigest): taken for this run when the school has not seen the id, else
    // what became of it (kept receives the answer when it was answered). A failure when the kept
    // answers could not be read or the claim not written.
    Fetched<Claim> claim(const QString &caller, const QString &route, const QString &id,
                         const QByteArray &digest, LanReply *kept) const;
    // After the run: an answer that says the request was done is kept for its repeats; any other
    // is forgotten, so that a repeat runs again (nothing was stored by it).
    bool settle(const QString &caller, const QString &route, const QString &id, const LanReply &answer) const;

private:
    QSqlDatabase m_db;
};

} // namespace quellora
