#include "services/messaging/PhoneNumber.h"

#include "core/util/Phones.h"

namespace quellora {

QString normalisePhone(const QString &phone) {
    QString kept;
    kept.reserve(phone.size());
    // QChar::isDigit would let through other scripts' digits, which no provider reads.
    for (const QChar c : phone)
        if ((c >= u'0' && c <= u'9') || c == u'+') kept.append(c);
    if (kept.startsWith(u'+')) {
        kept.remove(0, 1);
        return kept;
    }
    // Stored before the writers put it back, or typed elsewhere: the number the school meant.
    if (lostLeadingZero(kept)) kept.prepend(u'0');
    return kept;
}

} // namespace quellora
