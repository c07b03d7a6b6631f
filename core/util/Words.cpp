/*
 * Matches typed text against a table's words, ignoring case and outer blanks, and words the
 * refusal that lists what the table accepts.
 */
#include "core/util/Words.h"

namespace quellora {

QString WordTable::match(const QString &typed) const {
    const QString word = typed.trimmed();
    if (word.isEmpty()) return QString();
    // Returns the table's own spelling, not the typed one.
    for (const QString &own : m_words)
        if (own.compare(word, Qt::CaseInsensitive) == 0) return own;
    return QString();
}

QString WordTable::refusal(const QString &field, const QString &typed) const {
    QString accepted = m_words.value(0);
    // Three words A, B and C read "A, B or C".
    for (qsizetype i = 1; i < m_words.size(); ++i)
        accepted += (i + 1 == m_words.size() ? QStringLiteral(" or ") : QStringLiteral(", ")) + m_words.at(i);
    const QString sent = typed.trimmed();
    if (sent.isEmpty()) return QStringLiteral("%1 must be %2.").arg(field, accepted);
    return QStringLiteral("%1 must be %2, not \"%3\".").arg(field, accepted, sent);
}

} // namespace quellora
