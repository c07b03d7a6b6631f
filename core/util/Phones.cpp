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

QString canonicalPhone(const QString &phone) {
    // The first number's digits (of any script: a phone keyboard may give full-width ones), as
    // blanks, dashes, dots and brackets group them; a slash, a comma or a word ends it.
    QString digits;
    bool international = false;
    for (const QChar c : phone.trimmed()) {
        const int digit = c.isDigit() ? c.digitValue() : -1;
        if (digit >= 0 && digit <= 9)
            digits += QChar(char16_t(u'0' + digit));
        else if (c == u'+' && digits.isEmpty())
            international = true;
        else if (!c.isSpace() && c != u'-' && c != u'.' && c != u'(' && c != u')')
            break;
    }
    if (!international && digits.startsWith(QLatin1String("00"))) {
        international = true;
        digits.remove(0, 2);
    }
    QString national;
    if (digits.startsWith(QLatin1String("254")))
        national = digits.mid(digits.size() == 13 && digits.at(3) == u'0' ? 4 : 3);
    else if (international)
        return digits.size() >= 7 && digits.size() <= 15 ? QLatin1Char('+') + digits : QString();
    else if (digits.size() == 10 && digits.startsWith(u'0'))
        national = digits.mid(1);
    else if (lostLeadingZero(digits))
        national = digits;
    if (national.size() != 9 || national.startsWith(u'0')) return QString();
    return QLatin1Char('0') + national;
}

} // namespace quellora
