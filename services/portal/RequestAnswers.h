#pragma once

#include "core/database/Fetched.h"
#include "services/portal/LanExchange.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace quellora {

// Whose presses a request's are. A press is its account's and device's, not its session's: the
// desk restarting ends every session, and the phone that signs in again and sends the press once
// more must get its first answer, not store it twice.
struct PressOwner {
    // The account (user name and role): it keeps the answers of a bounded number of devices,
    // since a phone names devices at will.
    QString account;
    // The account and the device: the presses of one are never another's, and each keeps a
    // bounded number of answers of its own.
    QString key;
    // The name the press's writes enter the audit trail under.
    QString actor;
};

// The device is the id a browser makes once and sends with every press (X-Device-Id); one
// that is empty, too long or holds control characters names none. A client that names none is
// its account's one device, except on an account phones share (`sharedAccount`, paired with the
// Staff Access Code), where nothing but its session tells one phone from another.
PressOwner pressOwner(const QString &userName, const QString &role, const QString &device,
                      const QString &session, bool sharedAccount);

// One press of a button on a phone is one request, however often it arrives: a double tap, a
// retry after an answer the network lost, or a press sent again after the desk restarted. A
// writing request carries the id the page made for the press; the school file keeps the answer
// given to it, so a repeat from any connection, session or desk gets that answer and stores
// nothing again. Kept a day: no page retries a press later. Only a device's latest presses are
// kept, and only the devices of an account that pressed last, so that no phone sending press
// after press grows the school file and every backup made that day; one device's presses never
// push out another's.
// Called as each claim begins, before it asks the file, with the route claimed; none by default.
// A test holds one claim there, as a write lock held elsewhere would, to see the other phones'
// presses go on meanwhile.
void setPressClaimHook(std::function<void(const QString &route)> hook);

class RequestAnswers {
public:
    static constexpr qsizetype kMaxIdLength = 128;
    static constexpr qint64 kKeptSeconds = 24 * 60 * 60;
    // A page retries its last few presses at most; two hundred leave room for a busy morning.
    static constexpr int kKeptPerDevice = 200;
    // The phones paired with the Staff Access Code share one account: a device for each of a
    // large school's staff.
    static constexpr int kKeptDevicesPerAccount = 64;

    enum class Claim {
        Taken,     // new: this run answers it, and a repeat finds it under way meanwhile
        Answered,  // answered before, and kept: the kept answer is given again
        UnderWay,  // received before and not answered (another desk at it, or cut off)
        OtherPress // the id came before with another route or body: it is another request's
    };

    explicit RequestAnswers(QSqlDatabase db) : m_db(std::move(db)) {}

    // The request of that owner, route and id, asking what `digest` names
    // (LanRequest::pressDigest): taken for this run when the school has not seen the id, else
    // what became of it (kept receives the answer when it was answered). A failure when the kept
    // answers could not be read or the claim not written.
    Fetched<Claim> claim(const PressOwner &owner, const QString &route, const QString &id,
                         const QByteArray &digest, LanReply *kept) const;
    // After the run: an answer that says the request was done, or any answer of a run that
    // stored something (an entry entered the audit trail under the owner since the claim), is
    // kept for its repeats; any other is forgotten, so that a repeat runs again (nothing was
    // stored by it).
    bool settle(const PressOwner &owner, const QString &route, const QString &id,
                const LanReply &answer) const;

private:
    QSqlDatabase m_db;
};

} // namespace quellora
