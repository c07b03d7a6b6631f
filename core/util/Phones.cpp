#include "core/util/Phones.h"

namespace quellora {

bool lostLeadingZero(QStringView digits) {
    if (digits.size() != 9 || (digits.front() != u'7' && digits.front() != u'1')) return false;
    for (const QChar c : digits)
        if (c < u'0' || c > u'9') return false;
    return true;
}

QString withLeadingZero(const QString &phone, bool *mended) {
    if (mended) *mended = false;
    const QString trimmed = phone.trimmed();
    QString digits;
    for (const QChar c : trimmed) {
        if (c >= u'0' && c <= u'9')
            digits += c;
        else if (c != u' ' && c != u'-')
            return phone;
    }
    if (!lostLeadingZero(digits)) return phone;
    if (mended) *mended = true;
    return QLatin1Char('0') + trimmed;
}

} // namespace quellora
