#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace quellora {

// A spreadsheet keeps a phone typed into a number cell as a number, and a number loses its
// leading 0: a Kenyan mobile "0729962626" comes back as "729962626", which no gateway can reach.
// Whether digits (a phone's ASCII digits and nothing else) are such a number: nine of them,
// from 7 or 1.
bool lostLeadingZero(QStringView digits);

// The phone numbers a text holds, as schools write them: "0712 345 678", "+254 712-345-678",
// "254712345678", "729962626" (a spreadsheet took its 0), "+44 (0)20 7946 0958", or two of
// them in one cell ("0712000004 / 0722000004", "0712000004 or 0722000004"). Each number is
// given in its one stored form: a Kenyan number as its ten digits from 0 ("0712345678",
// "0112345678"), a number abroad as "+" and its digits ("+442079460958").
struct PhoneNumbers {
    // The stored forms, in the order written; empty for a text with no digit ("", "N/A", "-").
    QStringList numbers;
    // Each number's text as it stood in the text, for a reader that must keep its writing.
    QStringList written;
    // Why the text is not phone numbers (digits that make no number, a number cut short);
    // empty when it reads. A text that does not read gives no numbers.
    QString why;
    // A nine-digit number from 7 or 1 had its leading 0 put back.
    bool leadingZeroRestored = false;

    bool ok() const { return why.isEmpty(); }
};
PhoneNumbers readPhoneNumbers(const QString &text);

// The stored form of the phone a text holds, or of the first of the numbers it holds: the form
// every writer stores, so two numbers are the same phone exactly when these are equal and not
// empty, however either was typed or was stored by an earlier version ("+254 712 000002",
// "254712000002" and "0712000002" are one phone). Empty when the text holds no number that
// reads.
QString canonicalPhone(const QString &phone);

// The phone a field that holds one number stores: its stored form, or empty for a text with
// no digit. False for anything else, with refusal set to a sentence naming the field (as the
// desk shows it) and the text typed.
bool phoneToStore(const QString &field, const QString &typed, QString *stored, QString *refusal);

// The sentence for a text that is not a phone number, naming where it stood ("Guardian phone",
// "Row 4: GuardianPhone").
QString notAPhoneText(const QString &field, const QString &typed, const PhoneNumbers &read);

} // namespace quellora
