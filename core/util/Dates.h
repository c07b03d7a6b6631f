#pragma once

#include <QDate>
#include <QString>

namespace quellora {

// A date as a school types or a spreadsheet saves one: "2013-04-03", "2013/4/3", "3/4/2013",
// "03-04-13", "3.4.2013", "3 Apr 2013", "3rd April 2013", "April 3, 2013", with or without the
// time of day a spreadsheet adds ("03/04/2013 00:00"). Figures alone are read day first, as
// Kenya writes them, so 3/4/2013 is 3 April 2013 on every desk; a year written first is read
// year-month-day. A year of two figures is the latest such year not after today's.
struct TypedDate {
    // Null for a text with nothing in it.
    QDate date;
    // Why the text is no date: not written as one, or no day of the calendar (31/02/2013).
    QString why;

    bool ok() const { return why.isEmpty(); }
};
TypedDate readTypedDate(const QString &text);

// A date of birth as every writer of a learner stores it: yyyy-MM-dd, or empty for an empty
// text. False for a text that is no date, no day of the calendar, after today or before 1900,
// with refusal set to a sentence naming the field (as the desk or the file names it) and the
// text as typed.
bool dateOfBirthToStore(const QString &field, const QString &typed, QString *stored, QString *refusal);

} // namespace quellora
