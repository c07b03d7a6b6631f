#include "core/learners/LearnerFileLayout.h"

#include "core/util/Csv.h"

#include <algorithm>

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

// The template column a name stands for, kLearnerColumnCount for none. Every line of a file is
// asked whether it is a header, so the names are keyed once.
int templateColumn(const QString &key) {
    static const QStringList keys = [] {
        QStringList names;
        for (const char *name : kColumnNames)
            names << columnKey(QString::fromLatin1(name));
        return names;
    }();
    const qsizetype column = keys.indexOf(key);
    return column < 0 ? kLearnerColumnCount : int(column);
}

bool holdsDigit(const QString &text) {
    for (const QChar c : text)
        if (c.isDigit()) return true;
    return false;
}

// A name as a school writes one: a letter in it, and not a code or a date, which are one word
// holding digits ("ADM-101", "2014-03-02").
bool readsAsName(const QString &text) {
    bool letter = false;
    bool blank = false;
    for (const QChar c : text) {
        letter = letter || c.isLetter();
        blank = blank || c.isSpace();
    }
    return letter && (blank || !holdsDigit(text));
}

} // namespace

LearnerFileLayout::LearnerFileLayout() {
    for (int i = 0; i < kLearnerColumnCount; ++i)
        m_index[i] = i;
}

bool LearnerFileLayout::isHeader(const QStringList &cells) {
    const QString balanceKey = columnKey(QString::fromLatin1(kBalanceColumn));
    int filled = 0;
    int known = 0;
    for (const QString &cell : cells) {
        if (cell.trimmed().isEmpty()) continue;
        ++filled;
        const QString key = columnKey(cell);
        if (templateColumn(key) < kLearnerColumnCount || key == balanceKey) ++known;
    }
    return known * 2 > filled;
}

QString LearnerFileLayout::columnsRead() {
    QStringList order;
    for (const char *name : kColumnNames)
        order << QLatin1String(name);
    return QStringLiteral("The import reads these columns by their names, in any order: %1; a file "
                          "without a header holds them in that order.")
        .arg(order.join(QStringLiteral(", ")));
}

LearnerFileLayout LearnerFileLayout::fromHeader(const QStringList &header, QStringList *notes,
                                                QStringList *unknown) {
    LearnerFileLayout layout;
    layout.m_width = header.size();
    LearnerFileLayout named = layout;
    named.m_index.fill(-1);
    QStringList unnamed;
    QStringList repeated;
    bool balance = false;
    // Whether every column the header names stands where the template has it.
    bool templateOrder = true;
    const QString balanceKey = columnKey(QString::fromLatin1(kBalanceColumn));
    for (qsizetype i = 0; i < header.size(); ++i) {
        const QString key = columnKey(header.at(i));
        if (key.isEmpty()) continue;
        const int column = templateColumn(key);
        if (column < kLearnerColumnCount) {
            templateOrder = templateOrder && column == i;
            if (named.m_index[column] < 0)
                named.m_index[column] = i;
            else
                repeated << header.at(i);
        } else if (key == balanceKey) {
            if (balance) repeated << header.at(i);
            balance = true;
        } else {
            unnamed << header.at(i);
        }
    }
    if (named.m_index[int(LearnerColumn::FullName)] < 0) {
        if (!templateOrder) {
            layout.m_readable = false;
            return layout;
        }
        QStringList order;
        for (const char *name : kColumnNames)
            order << QLatin1String(name);
        *notes << QStringLiteral("The header names no FullName column, so the columns were read in the "
                                 "template's order: %1.")
                      .arg(order.join(QStringLiteral(", ")));
        return layout;
    }
    for (const QString &name : std::as_const(unnamed))
        if (std::none_of(unknown->cbegin(), unknown->cend(),
                         [&name](const QString &seen) { return columnKey(seen) == columnKey(name); }))
            unknown->append(name);
    named.m_exported = balance;
    if (balance)
        *notes << QStringLiteral("Column %1 was not imported: a learner's fee balance comes from the fee "
                                 "ledger.")
                      .arg(QLatin1String(kBalanceColumn));
    if (!repeated.isEmpty())
        *notes << QStringLiteral("Column(s) %1 not imported: an earlier column has the same name.")
                      .arg(repeated.join(QStringLiteral(", ")));
    return named;
}

QString LearnerFileLayout::unknownColumnsNote(const QStringList &unknown) {
    return QStringLiteral("Column(s) %1 not imported: no learner field goes by that name.")
        .arg(unknown.join(QStringLiteral(", ")));
}

QStringList LearnerFileLayout::firstLineCells(const CsvRecord &record, QChar delimiter) {
    if (record.lines <= 1 && !record.unclosedQuote) return record.fields;
    QStringList cells;
    for (const QString &field : record.fields) {
        qsizetype lineBreak = 0;
        while (lineBreak < field.size() && field[lineBreak] != u'\n' && field[lineBreak] != u'\r')
            ++lineBreak;
        if (lineBreak == field.size()) {
            cells << field;
            continue;
        }
        // The quote that ran on opened in this cell: on its line it took the delimiters in.
        for (const QString &cell : field.left(lineBreak).split(delimiter))
            cells << cell.trimmed();
        break;
    }
    return cells;
}

bool LearnerFileLayout::holdsLearner(const QStringList &cells) const {
    const QString admission = withoutFormatCharacters(cell(cells, LearnerColumn::AdmissionNo)).trimmed();
    return readsAsName(cell(cells, LearnerColumn::FullName).trimmed()) &&
           (admission.isEmpty() || holdsDigit(admission));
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
    const int first = header ? record.number + 1 : record.number;
    const int last = record.number + record.lines - 1;
    if (record.unclosedQuote) {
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
    // A cell of a class list never holds a line break: a quote that carried one over is a
    // stray one ("Jane "Mama Amani"), and what it joined, up to the next stray quote, reads
    // as one learner with another family's phone.
    if (record.lines > 1) {
        *rows = last - first + 1;
        if (first == last)
            return QStringLiteral("Row %1: a quote in row %2 ran it into the header; it was not imported.")
                .arg(first)
                .arg(record.number);
        return QStringLiteral("Rows %1 to %2: a quote in row %3 ran them into one record; none was imported.")
            .arg(first)
            .arg(last)
            .arg(record.number);
    }
    if (header) return QString();
    if (m_width == 0) {
        // Without a header the cells are the template's: one more is a comma that split a cell.
        qsizetype filled = record.fields.size();
        while (filled > 0 && record.fields.at(filled - 1).isEmpty())
            --filled;
        if (filled <= kLearnerColumnCount) return QString();
        return QStringLiteral("Row %1: %2 cells, more than the template's %3 columns; the row was not "
                              "imported.")
            .arg(record.number)
            .arg(filled)
            .arg(kLearnerColumnCount);
    }
    if (record.fields.size() == m_width) return QString();
    return QStringLiteral("Row %1: %2 cells under a header of %3 columns; the row was not imported.")
        .arg(record.number)
        .arg(record.fields.size())
        .arg(m_width);
}

} // namespace quellora
