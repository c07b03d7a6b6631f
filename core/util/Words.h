#pragma once

#include <QString>
#include <QStringList>

namespace quellora {

// The few words a field takes from outside (a movement's type, a mode, a status), read in one
// way wherever it arrives: a phone's body, a form, a store's writer. A word is one of the table's
// once trimmed and compared in any case; anything else, or nothing, is no word of the table, since
// a mistyped "debit" taken for a deposit or "RESTOCK" taken for an issue stores the opposite of
// what was meant.
class WordTable {
public:
    explicit WordTable(QStringList words) : m_words(std::move(words)) {}

    // The table's own spelling of what was typed, or empty when it is none of the words.
    QString match(const QString &typed) const;
    // Why typed is refused, naming the field, every word it takes and what was sent:
    // `tx_type must be DEPOSIT or WITHDRAWAL, not "debit".`
    QString refusal(const QString &field, const QString &typed) const;
    const QStringList &words() const { return m_words; }

private:
    QStringList m_words;
};

} // namespace quellora
