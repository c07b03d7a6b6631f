#include "services/messaging/PhoneNumber.h"

#include "core/util/Phones.h"

namespace quellora {

QString normalisePhone(const QString &phone) {
    const PhoneNumbers numbers = readPhoneNumbers(phone);
    const QString first = numbers.numbers.size() > 1 ? numbers.written.constFirst() : phone;
    QString kept;
    kept.reserve(first.size());
    // QChar::isDigit would let through other scripts' digits, which no provider reads.
    for (const QChar c : first)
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
