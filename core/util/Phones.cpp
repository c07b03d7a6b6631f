#include "core/util/Phones.h"

#include <QList>

namespace quellora {

bool lostLeadingZero(QStringView digits) {
    if (digits.size() != 9 || (digits.front() != u'7' && digits.front() != u'1')) return false;
    for (const QChar c : digits)
        if (c < u'0' || c > u'9') return false;
    return true;
}

namespace {

// A run of digits as written between blanks, dashes, dots and brackets, which group the digits
// of one number; anything else (a slash, a comma, a word) stands between two numbers.
struct DigitGroup {
    QString digits;
    qsizetype start = 0;
    qsizetype end = 0;
    // A "+" opened it: a number abroad, or a Kenyan one with its country code, starts here.
    bool plus = false;
    // "(0)", the trunk 0 a number abroad is written with and dialled without.
    bool bracketedZero = false;
};

// The digit groups of one stretch of text between separators of numbers.
using Segment = QList<DigitGroup>;

QList<Segment> segmentsOf(const QString &text) {
    QList<Segment> segments(1);
    DigitGroup group;
    bool open = false;
    bool plus = false;
    const auto close = [&](qsizetype at) {
        if (!open) return;
        group.end = at;
        group.bracketedZero = group.digits == QLatin1String("0") && group.start > 0 && at < text.size() &&
                              text.at(group.start - 1) == u'(' && text.at(at) == u')';
        segments.last().append(group);
        group = DigitGroup();
        open = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Digits of other scripts (full-width ones from a phone's keyboard) are the same digits.
        const int digit = c.isDigit() ? c.digitValue() : -1;
        if (digit >= 0 && digit <= 9) {
            if (!open) {
                group.start = plus ? text.lastIndexOf(u'+', i) : i;
                group.plus = plus;
                plus = false;
                open = true;
            }
            group.digits += QChar(char16_t(u'0' + digit));
        } else if (c == u'+') {
            close(i);
            plus = true;
        } else if (c.isSpace() || c == u'-' || c == u'.' || c == u'(' || c == u')') {
            close(i);
        } else {
            close(i);
            plus = false;
            if (!segments.last().isEmpty()) segments.append(Segment());
        }
    }
    close(text.size());
    return segments;
}

const QString kWhy = QStringLiteral(
    "a Kenyan number has ten digits from 0 (or +254 and nine more), a number abroad starts with + "
    "and its country code");

} // namespace

PhoneNumbers readPhoneNumbers(const QString &text) {
    PhoneNumbers read;
    const auto fail = [&read](const QString &why) {
        read.numbers.clear();
        read.written.clear();
        read.leadingZeroRestored = false;
        read.why = why;
        return read;
    };
    for (const Segment &segment : segmentsOf(text)) {
        for (qsizetype i = 0; i < segment.size();) {
            DigitGroup first = segment.at(i);
            bool international = first.plus;
            QString digits = first.digits;
            if (!international && digits.startsWith(QLatin1String("00"))) {
                international = true;
                digits.remove(0, 2);
            }
            // Kenyan numbers have a length of their own, so where one ends another may start
            // after a blank ("0712000004 0722000004"); a number abroad runs to the next separator.
            qsizetype length = -1;
            qsizetype next = i + 1;
            // Enough figures to tell the country code, and the trunk 0 after it ("+254 0712 ..."),
            // which is not dialled.
            const auto takeFour = [&] {
                while (digits.size() < 4 && next < segment.size() && !segment.at(next).plus) {
                    if (!segment.at(next).bracketedZero) digits += segment.at(next).digits;
                    ++next;
                }
            };
            if (international) takeFour();
            if (digits.startsWith(QLatin1String("254"))) {
                takeFour();
                length = digits.size() > 3 && digits.at(3) == u'0' ? 13 : 12;
            } else if (international) {
                length = 0;
            } else if (digits.startsWith(u'0')) {
                length = 10;
            } else if (digits.startsWith(u'7') || digits.startsWith(u'1')) {
                length = 9;
            } else {
                return fail(kWhy);
            }
            if (length == 0) {
                while (next < segment.size() && !segment.at(next).plus) {
                    if (!segment.at(next).bracketedZero) digits += segment.at(next).digits;
                    ++next;
                }
                if (digits.size() < 7 || digits.size() > 15) return fail(kWhy);
                read.numbers << QLatin1Char('+') + digits;
            } else {
                while (digits.size() < length && next < segment.size() && !segment.at(next).plus)
                    digits += segment.at(next++).digits;
                if (digits.size() != length) return fail(kWhy);
                const QString national = digits.right(9);
                if (national.startsWith(u'0')) return fail(kWhy);
                if (length == 9) read.leadingZeroRestored = true;
                read.numbers << QLatin1Char('0') + national;
            }
            read.written << text.mid(first.start, segment.at(next - 1).end - first.start);
            i = next;
        }
    }
    return read;
}

QString canonicalPhone(const QString &phone) {
    return readPhoneNumbers(phone).numbers.value(0);
}

QString notAPhoneText(const QString &field, const QString &typed, const PhoneNumbers &read) {
    if (!read.ok())
        return QStringLiteral("%1 \"%2\" is not a phone number: %3.").arg(field, typed.trimmed(), read.why);
    return QStringLiteral("%1 \"%2\" holds %3 numbers; it takes one.")
        .arg(field, typed.trimmed(), QString::number(read.numbers.size()));
}

bool phoneToStore(const QString &field, const QString &typed, QString *stored, QString *refusal) {
    const PhoneNumbers read = readPhoneNumbers(typed);
    if (!read.ok() || read.numbers.size() > 1) {
        if (refusal) *refusal = notAPhoneText(field, typed, read);
        return false;
    }
    *stored = read.numbers.value(0);
    return true;
}

} // namespace quellora
