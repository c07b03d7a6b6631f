#include "core/learners/LearnerFileLayout.h"

#include "core/util/Csv.h"

namespace quellora {

namespace {

// The template's column names, in LearnerColumn order.
constexpr std::array<const char *, kLearnerColumnCount> kColumnNames = {
    "AdmissionNo", "FullName", "Gender",         "DOB",          "NEMIS_UPI",    "GradeLevel",
    "Stream",      "Pathway",  "BoardingStatus", "GuardianName", "GuardianPhone"};
// The learner export's one column beyond them: a balance computed from the fee ledger, which
// no file can set.
constexpr const char *kBalanceColumn = "FeeBalance";

// A column name as compared: letters and digits only, in lower case, so "Admission No",
// "admission_no" and "AdmissionNo" are one name.
QString columnKey(const QString &name) {
    QString key;
    for (const QChar c : name)
        if (c.isLetterOrNumber()) key += c.toLower();
    return key;
}

} // namespace

LearnerFileLayout::LearnerFileLayout() {
    for (int i = 0; i < kLearnerColumnCount; ++i)
        m_index[i] = i;
}

LearnerFileLayout LearnerFileLayout::fromHeader(const QStringList &header, QStringList *notes) {
    LearnerFileLayout layout;
    layout.m_width = header.size();
    LearnerFileLayout named = layout;
    named.m_index.fill(-1);
    QStringList unknown;
    QStringList repeated;
    bool balance = false;
    const QString balanceKey = columnKey(QString::fromLatin1(kBalanceColumn));
    for (qsizetype i = 0; i < header.size(); ++i) {
        const QString key = columnKey(header.at(i));
        if (key.isEmpty()) continue;
        int column = 0;
        while (column < kLearnerColumnCount && columnKey(QString::fromLatin1(kColumnNames[column])) != key)
            ++column;
        if (column < kLearnerColumnCount) {
            if (named.m_index[column] < 0)
                named.m_index[column] = i;
            else
                repeated << header.at(i);
        } else if (key == balanceKey) {
            if (balance) repeated << header.at(i);
            balance = true;
        } else {
            unknown << header.at(i);
        }
    }
    if (named.m_index[int(LearnerColumn::FullName)] < 0) {
        QStringList order;
        for (const char *name : kColumnNames)
            order << QLatin1String(name);
        *notes << QStringLiteral("The header names no FullName column, so the columns were read in the "
                                 "template's order: %1.")
                      .arg(order.join(QStringLiteral(", ")));
        return layout;
    }
    named.m_exported = balance;
    if (balance)
        *notes << QStringLiteral("Column %1 was not imported: a learner's fee balance comes from the fee "
                                 "ledger.")
                      .arg(QLatin1String(kBalanceColumn));
    if (!unknown.isEmpty())
        *notes << QStringLiteral("Column(s) %1 not imported: no learner field goes by that name.")
                      .arg(unknown.join(QStringLiteral(", ")));
    if (!repeated.isEmpty())
        *notes << QStringLiteral("Column(s) %1 not imported: an earlier column has the same name.")
                      .arg(repeated.join(QStringLiteral(", ")));
    return named;
}

QString LearnerFileLayout::cell(const QStringList &fields, LearnerColumn column) const {
    const qsizetype index = m_index[int(column)];
    if (index < 0) return QString();
    const QString value = fields.value(index);
    return m_exported ? withoutFormulaGuard(value) : value;
}

QString LearnerFileLayout::cellOr(const QStringList &fields, LearnerColumn column,
                                  const QString &fallback) const {
    const QString value = cell(fields, column);
    return value.isEmpty() && !m_exported ? fallback : value;
}

QString LearnerFileLayout::unreadableRow(const CsvRecord &record, bool header, int *rows) const {
    *rows = 1;
    if (record.unclosedQuote) {
        const int first = header ? record.number + 1 : record.number;
        const int last = record.number + record.swallowedLines;
        *rows = last - first + 1;
        if (*rows <= 0) return QString();
        if (first == last)
            return QStringLiteral("Row %1: a quote was never closed; the row was not imported.").arg(first);
        return QStringLiteral("Rows %1 to %2: a quote left open in row %3 ran them into one cell; none "
                              "was imported.")
            .arg(first)
            .arg(last)
            .arg(record.number);
    }
    if (header || m_width == 0 || record.fields.size() == m_width) return QString();
    return QStringLiteral("Row %1: %2 cells under a header of %3 columns; the row was not imported.")
        .arg(record.number)
        .arg(record.fields.size())
        .arg(m_width);
}

} // namespace quellora
