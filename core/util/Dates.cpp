/*
 * Turns typed dates into calendar dates, and birth dates into the text that is stored.
 * readTypedDate cuts off a time of day, has dateParts split the rest into runs of digits or
 * letters, and goes on only with exactly three. A month word settles the month wherever it stands;
 * otherwise the middle figure is the month. dateOfBirthToStore builds on that reading and adds its
 * own limits, both working from Clock's date rather than the system's.
 */
#include "core/util/Dates.h"

#include "core/util/Clock.h"

#include <QRegularExpression>
#include <QStringList>

#include <array>

namespace quellora {

namespace {

// The month a word names, 1 to 12, or 0: the English name or its first three letters
// ("Sept" too), in any case.
int monthNamed(const QString &word) {
    static constexpr std::array<const char *, 12> names = {"january",   "february", "march",    "april",
                                                           "may",       "june",     "july",     "august",
                                                           "september", "october",  "november", "december"};
    const QString key = word.toLower();
    if (key.size() < 3) return 0;
    for (int i = 0; i < 12; ++i) {
        const QLatin1String name(names[size_t(i)]);
        // The cap of four letters lets "sept" through as a beginning of "september", while a
        // longer word must be the whole name.
        if (key == name || (key.size() <= 4 && name.startsWith(key))) return i + 1;
    }
    return 0;
}

bool allDigits(const QString &text) {
    for (const QChar c : text)
        if (c < u'0' || c > u'9') return false;
    // An empty text has no digits, so it must not pass as a figure.
    return !text.isEmpty();
}

// The words and figures of a date, without its separators, ordinal endings ("3rd") and "of".
QStringList dateParts(const QString &text) {
    QStringList parts;
    QString part;
    const auto close = [&] {
        if (part.isEmpty()) return;
        const bool word = part.at(0).isLetter();
        const QString lower = part.toLower();
        const bool ordinal = lower == u"st" || lower == u"nd" || lower == u"rd" || lower == u"th";
        // An ordinal ending goes only straight after a figure: "3rd April" gives "3" and "April",
        // while a "th" after a word stays and makes the date unreadable.
        if (!(word && ordinal && !parts.isEmpty() && allDigits(parts.last())) && lower != u"of")
            parts << part;
        part.clear();
    };
    for (const QChar c : text) {
        const bool digit = c >= u'0' && c <= u'9';
        const bool letter = c.isLetter();
        if (!digit && !letter) {
            close();
            continue;
        }
        // A change between digits and letters ends a part too, so "3Apr2013" splits into "3",
        // "Apr" and "2013" without separators.
        if (!part.isEmpty() && (part.at(0).isLetter() != letter)) close();
        part += c;
    }
    // No separator follows the last part, so it is closed here.
    close();
    return parts;
}

const QString kHowRead = QStringLiteral("figures are read day first, 3/4/2013 being 3 April 2013, or "
                                        "year-month-day when the year comes first");

} // namespace

TypedDate readTypedDate(const QString &text) {
    TypedDate read;
    QString written = text.simplified();
    // Empty text returns a null date with why empty, so ok() is true; callers must check the date
    // as well.
    if (written.isEmpty()) return read;
    // The time of day a spreadsheet writes after a date cell's date.
    static const QRegularExpression timeOfDay(
        QStringLiteral("^(.*\\S)[ T]\\d{1,2}:\\d{2}(:\\d{2}(\\.\\d+)?)?( ?[AaPp][Mm])?$"));
    if (const QRegularExpressionMatch time = timeOfDay.match(written); time.hasMatch())
        written = time.captured(1);
    const QStringList parts = dateParts(written);
    const auto notADate = [&read] {
        read.why = QStringLiteral("it is not written as a date (%1)").arg(kHowRead);
        return read;
    };
    if (parts.size() != 3) return notADate();
    int month = 0;
    QStringList figures;
    for (const QString &part : parts) {
        if (allDigits(part)) {
            figures << part;
        } else if (const int named = monthNamed(part); named > 0 && month == 0) {
            // Only the first month word is taken; a second one refuses the text.
            month = named;
        } else {
            return notADate();
        }
    }
    QString day;
    QString year;
    if (month > 0) {
        if (figures.size() != 2) return notADate();
        // "3 Apr 2013", "April 3, 2013", "2013 Apr 3": the year is the four-figure one, else the last.
        const bool yearFirst = figures.at(0).size() == 4;
        year = yearFirst ? figures.at(0) : figures.at(1);
        day = yearFirst ? figures.at(1) : figures.at(0);
    } else {
        if (figures.at(1).size() > 2) return notADate();
        month = figures.at(1).toInt();
        const bool yearFirst = figures.at(0).size() == 4;
        year = yearFirst ? figures.at(0) : figures.at(2);
        day = yearFirst ? figures.at(2) : figures.at(0);
    }
    // With lengths held to two and four digits, the conversions to int cannot overflow.
    if (day.size() > 2 || (year.size() != 4 && year.size() != 2)) return notADate();
    int y = year.toInt();
    if (year.size() == 2) {
        const int thisYear = Clock::currentDate().year();
        y += 2000;
        // If this year is 2024, "13" becomes 2013, while "30" becomes 2030, lies ahead, and falls
        // back to 1930.
        if (y > thisYear) y -= 100;
    }
    read.date = QDate(y, month, day.toInt());
    if (!read.date.isValid()) {
        read.date = QDate();
        read.why = QStringLiteral("there is no such day (%1)").arg(kHowRead);
    }
    return read;
}

bool dateOfBirthToStore(const QString &field, const QString &typed, QString *stored, QString *refusal) {
    const TypedDate read = readTypedDate(typed);
    QString why = read.why;
    // Empty text skips both limits and is stored as an empty string. A two-figure year can still
    // give a later day of this year, which is refused here.
    if (read.ok() && read.date.isValid()) {
        if (read.date > Clock::currentDate())
            why = QStringLiteral("a date of birth cannot lie after today");
        else if (read.date.year() < 1900)
            why = QStringLiteral("a date of birth cannot lie before 1900");
    }
    // On a refusal stored keeps what it held; refusal may be null.
    if (!why.isEmpty()) {
        if (refusal)
            *refusal = QStringLiteral("%1 \"%2\" was not read as a date of birth: %3.")
                           .arg(field, typed.simplified(), why);
        return false;
    }
    *stored = read.date.isValid() ? read.date.toString(Qt::ISODate) : QString();
    return true;
}

} // namespace quellora
