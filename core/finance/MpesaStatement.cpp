/*
 * Turns the text of a mobile-money statement into payment rows, then finds the learner each row
 * pays for. Parsing keeps going past cells it cannot read: it leaves a note for the bursar and
 * falls back to another field, today's date or a zero amount. The matcher indexes the register
 * once and answers with positions in that same list, so the caller must look them up in the list
 * it was built from. A line is tried by account reference first and by payer name last, from the
 * strictest comparison to the loosest, and an ambiguous reference gives no learner by itself.
 */
#include "core/finance/MpesaStatement.h"

#include "core/util/Csv.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace quellora {

namespace {

// Beyond 2^51 cents an amount stored in a REAL column may read back a cent or more away from the
// one posted; no school is paid that much in one line, so such a figure is a misread column.
constexpr Money kLargestStatementAmount = Money::fromCents(qint64(1) << 51);

} // namespace

// Works in two steps: the commas are checked as thousands groups and removed, then the plain text
// goes to Money::parse. "1,234.50" passes the pattern and is parsed as "1234.50"; "1,50" fails it
// and gives no amount. The sign and size limits are tested last, on the parsed figure.
std::optional<Money> statementAmount(const QString &cell) {
    QString text = cell.trimmed();
    // Commas only as a spreadsheet groups thousands: "1,50" and "12,34,56" are no amounts
    // (a decimal comma or a mistyped figure), never 150.00 or 123456.00.
    static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
    if (text.contains(QLatin1Char(','))) {
        if (!grouped.match(text).hasMatch()) return std::nullopt;
        text.remove(QLatin1Char(','));
    }
    const std::optional<Money> amount = Money::parse(text);
    if (!amount || amount->isNegative() || *amount > kLargestStatementAmount) return std::nullopt;
    return amount;
}

QString statementDate(const QString &completionTime, const QDate &today) {
    const QStringList words = completionTime.simplified().split(QLatin1Char(' '));
    QString day = words.first();
    // "2026-03-01T10:15:22"
    if (day.size() > 10 && day.at(10) == QLatin1Char('T')) day.truncate(10);
    // The first format that fits wins, and the day stands before the month wherever the year comes
    // last: "03/04/2026" is stored as 2026-04-03.
    for (const char *format : {"yyyy-M-d", "yyyy/M/d", "d/M/yyyy", "d-M-yyyy", "d.M.yyyy", "d-MMM-yyyy"}) {
        const QDate date = QDate::fromString(day, QLatin1String(format));
        if (date.isValid()) return date.toString(Qt::ISODate);
    }
    // A spelled date is spread over three words, so "1 Mar 2026 10:15" is rejoined from its first
    // three and the time is dropped.
    if (words.size() >= 3) {
        const QString spelled = words.mid(0, 3).join(QLatin1Char(' '));
        for (const char *format : {"d MMM yyyy", "d MMMM yyyy"}) {
            const QDate date = QDate::fromString(spelled, QLatin1String(format));
            if (date.isValid()) return date.toString(Qt::ISODate);
        }
    }
    return today.toString(Qt::ISODate);
}

MpesaStatementReading parseMpesaStatement(const QString &text, const QDate &today) {
    const CsvText csv = readCsvText(text, CsvDelimiter::EachRecord);
    MpesaStatementReading reading{{}, csv.notes};
    QList<MpesaStatementRow> &rows = reading.rows;
    QStringList &said = reading.notes;
    for (const CsvRecord &record : csv.records) {
        const QStringList &fields = record.fields;
        const QString &first = fields.first();
        if (first.startsWith(QLatin1String("Receipt"), Qt::CaseInsensitive) ||
            first.startsWith(QLatin1String("Trans"), Qt::CaseInsensitive))
            continue;
        // The fourth field, the payer, is read below with at(), so a row needs at least four
        // fields to get past here.
        if (fields.size() <= 3) {
            said << QStringLiteral("Row %1: %2 field(s), not a payment line; it was left out.")
                        .arg(record.number)
                        .arg(fields.size());
            continue;
        }
        MpesaStatementRow row;
        row.receipt_code = normalizedCode(first);
        // Only the day is kept. Posting runs statementDate over this value again, which leaves a
        // "yyyy-MM-dd" text unchanged.
        row.completion_time = statementDate(fields.at(1), today);
        row.details = fields.at(2);
        row.payer_name = fields.at(3);
        row.account_ref = fields.value(4);
        std::optional<Money> amount;
        // The amount belongs in the sixth field. When that is missing or unreadable, the last
        // field is tried instead.
        if (fields.size() > 5) amount = statementAmount(fields.at(5));
        if (!amount) {
            const QString &refused = fields.at(fields.size() > 5 ? 5 : fields.size() - 1);
            amount = statementAmount(fields.last());
            // The substitution is worth a note only when the last field is a different cell from
            // the sixth. With six fields they are the same cell, and with four or five there was
            // no sixth to refuse.
            if (amount && fields.size() > 6)
                said << QStringLiteral("Row %1: \"%2\" is not an amount; the last field, \"%3\", was read "
                                       "as the amount.")
                            .arg(record.number)
                            .arg(refused, fields.last());
            else if (!amount)
                said << QStringLiteral("Row %1: \"%2\" is not an amount; the row's amount is 0.")
                            .arg(record.number)
                            .arg(refused);
        }
        // A row without a readable amount stays in the reading at zero, so it can still be matched
        // and shown; posting skips amounts that are not positive.
        row.amount = amount.value_or(Money());
        rows.append(row);
    }
    return reading;
}

QString MpesaLearnerMatcher::accountKey(const QString &text) {
    QString key = normalizedCode(text);
    key.removeIf([](QChar c) { return c == QLatin1Char('-') || c.isSpace(); });
    return key;
}

// m_keys, m_numbers and m_lastNames get one entry per learner, even an empty one, so that an index
// means the same learner in each. The lists in m_keyLearners and m_byFirstName grow in ascending
// index order, which nameMatch relies on. The shortest and longest lengths limit which pieces of a
// reference or payer name are looked up; a shortest length of 0 means there is nothing to look up.
MpesaLearnerMatcher::MpesaLearnerMatcher(const QList<StudentRecord> &learners) {
    m_keys.reserve(learners.size());
    m_lastNames.reserve(learners.size());
    for (int i = 0; i < int(learners.size()); ++i) {
        const StudentRecord &learner = learners.at(i);
        const QString key = accountKey(learner.admission_no);
        m_keys.append(key);
        m_numbers.append(normalizedCode(learner.admission_no));
        // An empty number matches nothing: it is contained in every reference.
        if (!key.isEmpty()) {
            m_keyLearners[key].append(i);
            m_minKey = m_minKey == 0 ? int(key.size()) : std::min(m_minKey, int(key.size()));
            m_maxKey = std::max(m_maxKey, int(key.size()));
        }
        const QString upi = accountKey(learner.nemis_upi);
        // Inserting the value already held keeps the first learner when two share a UPI.
        if (!upi.isEmpty()) m_byUpi.insert(upi, m_byUpi.value(upi, i));

        const QStringList names = learner.full_name.toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        m_lastNames.append(names.isEmpty() ? QString() : names.last());
        if (!names.isEmpty()) {
            const QString &firstName = names.first();
            m_byFirstName[firstName].append(i);
            m_minFirst =
                m_minFirst == 0 ? int(firstName.size()) : std::min(m_minFirst, int(firstName.size()));
            m_maxFirst = std::max(m_maxFirst, int(firstName.size()));
        }
    }
}

int MpesaLearnerMatcher::match(const QString &accountRef, const QString &payerName) const {
    const QString ref = accountKey(accountRef);
    if (!ref.isEmpty()) {
        // A key shared by several numbers may give -1 here and fall through. The containment step
        // cannot then pick one of them, since each of those numbers contains the reference.
        if (const int exact = numberMatch(ref, accountRef); exact >= 0) return exact;
        if (const int exact = m_byUpi.value(ref, -1); exact >= 0) return exact;
        if (const int only = containmentMatch(ref); only >= 0) return only;
    }
    return nameMatch(payerName);
}

int MpesaLearnerMatcher::numberMatch(const QString &ref, const QString &accountRef) const {
    const auto it = m_keyLearners.constFind(ref);
    if (it == m_keyLearners.constEnd()) return -1;
    if (it->size() == 1) return it->first();
    // Numbers that differ only in hyphens and blanks ("ADM-101", "ADM10-1") share one key: the
    // reference as typed decides, and one that is not exactly one of the numbers names nobody,
    // since taking the first would pay one learner's money to another.
    const QString typed = normalizedCode(accountRef);
    // With "ADM-101" and "ADM10-1" registered, "ADM-101" finds the first, while "ADM101" equals
    // neither and gives -1. Two learners with the very same number also give -1.
    int found = -1;
    for (const int i : *it) {
        if (m_numbers.at(i) != typed) continue;
        if (found >= 0) return -1;
        found = i;
    }
    return found;
}

QString MpesaLearnerMatcher::whyUnmatched(const QString &accountRef, const QString &payerName) const {
    const QString ref = accountKey(accountRef);
    const QString byName =
        payerName.trimmed().isEmpty()
            ? QStringLiteral("and the line names no payer.")
            : QStringLiteral("and no learner's first and last names are both in the payer's "
                             "name.");
    if (ref.isEmpty()) return QStringLiteral("No account reference, ") + byName;
    bool several = m_keyLearners.value(ref).size() > 1;
    // Repeats the search only to learn whether it failed for too many learners or for none.
    if (!several) containmentMatch(ref, &several);
    if (several)
        return QStringLiteral("Account %1 fits the admission numbers of several learners, ").arg(accountRef) +
               byName;
    return QStringLiteral("No learner's admission number or NEMIS UPI matches account %1, ").arg(accountRef) +
           byName;
}

int MpesaLearnerMatcher::containmentMatch(const QString &ref, bool *several) const {
    if (!m_piecesBuilt) {
        m_piecesBuilt = true;
        for (int i = 0; i < int(m_keys.size()); ++i) {
            const QString &key = m_keys.at(i);
            for (qsizetype start = 0; start < key.size(); ++start) {
                // Stores every substring, so a key of 6 characters costs 21 look-ups. Learners are
                // visited in ascending order, which is why comparing with the last index alone is
                // enough to count each one once per piece.
                for (qsizetype length = 1; start + length <= key.size(); ++length) {
                    SubstringHits &hits = m_pieces[key.mid(start, length)];
                    // A piece that occurs twice in one number still names one learner.
                    if (hits.last == i) continue;
                    if (hits.first < 0) hits.first = i;
                    ++hits.count;
                    hits.last = i;
                }
            }
        }
    }
    // Learners whose number contains the reference...
    const SubstringHits containing = m_pieces.value(ref);
    // With exactly one hit, first is that learner; with none it is -1 and the second group has to
    // supply the answer.
    int found = containing.count;
    int only = containing.first;
    if (several) *several = false;
    if (found > 1) {
        if (several) *several = true;
        return -1;
    }
    // ...and learners whose number is a part of it, shorter than it: equal numbers were
    // looked up whole already, so the two groups never share a learner.
    QSet<int> contained;
    const qsizetype longest = std::min<qsizetype>(m_maxKey, ref.size() - 1);
    // Slides a window of each possible key length over the reference. With keys "ADM10" and
    // "ADM101", the reference "ADM101FEES" meets the first at length 5 and the second at length 6,
    // so two learners fit and none is taken.
    for (qsizetype length = m_minKey; length >= 1 && length <= longest; ++length) {
        for (qsizetype start = 0; start + length <= ref.size(); ++start) {
            const auto it = m_keyLearners.constFind(ref.mid(start, length));
            if (it == m_keyLearners.constEnd()) continue;
            for (const int i : it.value()) {
                contained.insert(i);
                // The set counts a learner once however often the number occurs in the reference,
                // and the total includes the learner whose number contains the reference.
                if (found + contained.size() > 1) {
                    if (several) *several = true;
                    return -1;
                }
                only = i;
            }
        }
    }
    return found + contained.size() == 1 ? only : -1;
}

// Looks up pieces of the payer's name among the first names, then seeks the last name anywhere in
// the whole text. Neither has to be a separate word, and a learner with a single name needs only
// that one to occur.
int MpesaLearnerMatcher::nameMatch(const QString &payerName) const {
    const QString payer = payerName.toUpper();
    int best = -1;
    for (qsizetype length = m_minFirst;
         length >= 1 && length <= std::min<qsizetype>(m_maxFirst, payer.size()); ++length) {
        for (qsizetype start = 0; start + length <= payer.size(); ++start) {
            const auto it = m_byFirstName.constFind(payer.mid(start, length));
            if (it == m_byFirstName.constEnd()) continue;
            for (const int i : it.value()) {
                // Indexes ascend within a list, so nothing from here on can beat the learner
                // already found. The result is the lowest fitting index, whatever order the pieces
                // are met in.
                if (best >= 0 && i >= best) break;
                if (payer.contains(m_lastNames.at(i))) {
                    best = i;
                    break;
                }
            }
        }
    }
    return best;
}

} // namespace quellora
