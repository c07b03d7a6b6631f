#pragma once

#include "core/finance/FinanceRecords.h"
#include "core/learners/LearnerRecords.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace quellora {

// An amount as a statement writes it: a plain decimal with the dot as separator, commas only
// between groups of three digits ("1,234,567.50"), at most two decimals, not negative.
// Statements are text from outside, so "nan", "inf", exponents ("1e308"), negative amounts and
// other commas ("1,50", "12,34,56") are no amount at all, nor is a figure too large for the
// ledger to keep to the cent (above 22,517,998,136,852.48).
std::optional<Money> statementAmount(const QString &cell);

// The day a completion time names, as "yyyy-MM-dd" ("2026-03-01 10:15:22", "01/03/2026 10:15",
// "1 Mar 2026", ...); today when the text names no day, so a ledger row never carries a date
// the cashbook cannot sort.
QString statementDate(const QString &completionTime, const QDate &today);

// The payment lines of a mobile-money statement, read by column position (code, completion
// time, details, payer, account reference, amount), in statement order and not yet matched.
// Each line has its own delimiter (tab, else semicolon, else comma), so a title or header
// written one way does not hide payments written another. The text is otherwise read as
// spreadsheets write CSV: a quoted field keeps its delimiter and thousands commas, a
// byte-order mark and CRLF line ends are harmless, control characters leave the fields.
// Header lines, whose first field begins with "Receipt" or "Trans", are left out; lines of three
// fields or fewer are left out and named in the notes, as is every amount that could not be read.
MpesaStatementReading parseMpesaStatement(const QString &text, const QDate &today);

// Finds the learner a statement line pays for, by the account reference the parent typed and
// else by the payer's name. Built once per statement over the register in admission-number
// order, so each line costs look-ups in proportion to its own length, never a pass over the
// register.
class MpesaLearnerMatcher {
public:
    explicit MpesaLearnerMatcher(const QList<StudentRecord> &learners);

    // The index of the learner in the list given, or -1. An account reference that equals a
    // learner's admission number or NEMIS UPI (capitals, hyphens and blanks aside) decides at
    // once, unless two admission numbers are equal that way: then only the number as typed
    // decides. One that only contains or is contained in admission numbers decides only when
    // exactly one learner fits. Failing that, the first learner whose first and last names
    // both occur in the payer's name.
    int match(const QString &accountRef, const QString &payerName) const;
    // Why match found nobody, in a sentence the bursar can act on.
    QString whyUnmatched(const QString &accountRef, const QString &payerName) const;

    // An account reference or code as compared: capitals, without hyphens, blanks and
    // invisible format characters.
    static QString accountKey(const QString &text);

private:
    struct SubstringHits {
        int first = -1;
        int count = 0;
        int last = -1;
    };
    int numberMatch(const QString &ref, const QString &accountRef) const;
    // several: set when more than one learner fits, which is why none is taken.
    int containmentMatch(const QString &ref, bool *several = nullptr) const;
    int nameMatch(const QString &payerName) const;

    QList<QString> m_keys;
    // Each learner's admission number as typed, capitals aside.
    QList<QString> m_numbers;
    QHash<QString, int> m_byUpi;
    QHash<QString, QList<int>> m_keyLearners;
    int m_minKey = 0;
    int m_maxKey = 0;
    // Every piece of every admission key, with the learners it occurs in; made on the first
    // line that needs it, since most lines match whole.
    mutable QHash<QString, SubstringHits> m_pieces;
    mutable bool m_piecesBuilt = false;

    QList<QString> m_lastNames;
    QHash<QString, QList<int>> m_byFirstName;
    int m_minFirst = 0;
    int m_maxFirst = 0;
};

} // namespace quellora
