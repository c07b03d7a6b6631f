#include "core/learners/LearnerFileLayout.h"

#include "core/util/Csv.h"

#include <QHash>
#include <QRegularExpression>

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

// A school's class list has a "Class" column holding grade and stream in one cell ("Grade 8
// East"); it has no place in the template's order.
constexpr int kClassColumn = kLearnerColumnCount;
// A part of a learner's name ("Surname", "Other Names"): the parts make the FullName.
constexpr int kNamePartColumn = kLearnerColumnCount + 1;
constexpr int kNoColumn = kLearnerColumnCount + 2;

// The words a school's own class list heads its columns with, beside the template's names.
struct ColumnWord {
    const char *word;
    int column;
};
constexpr ColumnWord kSchoolWords[] = {
    {"Adm No", int(LearnerColumn::AdmissionNo)},
    {"Adm", int(LearnerColumn::AdmissionNo)},
    {"Adm Number", int(LearnerColumn::AdmissionNo)},
    {"Admission", int(LearnerColumn::AdmissionNo)},
    {"Admission Number", int(LearnerColumn::AdmissionNo)},
    {"Name", int(LearnerColumn::FullName)},
    {"Names", int(LearnerColumn::FullName)},
    {"Full Names", int(LearnerColumn::FullName)},
    {"Name of Learner", int(LearnerColumn::FullName)},
    {"Learner", int(LearnerColumn::FullName)},
    {"Learner Name", int(LearnerColumn::FullName)},
    {"Learner's Name", int(LearnerColumn::FullName)},
    {"Name of Student", int(LearnerColumn::FullName)},
    {"Student Name", int(LearnerColumn::FullName)},
    {"Student's Name", int(LearnerColumn::FullName)},
    {"Name of Pupil", int(LearnerColumn::FullName)},
    {"Pupil Name", int(LearnerColumn::FullName)},
    {"Sex", int(LearnerColumn::Gender)},
    {"D.O.B", int(LearnerColumn::Dob)},
    {"Date of Birth", int(LearnerColumn::Dob)},
    {"Birth Date", int(LearnerColumn::Dob)},
    {"UPI", int(LearnerColumn::NemisUpi)},
    {"UPI No", int(LearnerColumn::NemisUpi)},
    {"NEMIS", int(LearnerColumn::NemisUpi)},
    {"NEMIS No", int(LearnerColumn::NemisUpi)},
    {"NEMIS UPI No", int(LearnerColumn::NemisUpi)},
    {"Grade", int(LearnerColumn::GradeLevel)},
    {"Boarding", int(LearnerColumn::BoardingStatus)},
    {"Day/Boarding", int(LearnerColumn::BoardingStatus)},
    {"Boarder/Day", int(LearnerColumn::BoardingStatus)},
    {"Residence", int(LearnerColumn::BoardingStatus)},
    {"Residency", int(LearnerColumn::BoardingStatus)},
    {"Parent/Guardian", int(LearnerColumn::GuardianName)},
    {"Parent/Guardian Name", int(LearnerColumn::GuardianName)},
    {"Name of Parent/Guardian", int(LearnerColumn::GuardianName)},
    {"Parent", int(LearnerColumn::GuardianName)},
    {"Parent Name", int(LearnerColumn::GuardianName)},
    {"Parent's Name", int(LearnerColumn::GuardianName)},
    {"Name of Parent", int(LearnerColumn::GuardianName)},
    {"Guardian", int(LearnerColumn::GuardianName)},
    {"Name of Guardian", int(LearnerColumn::GuardianName)},
    {"Phone", int(LearnerColumn::GuardianPhone)},
    {"Phone No", int(LearnerColumn::GuardianPhone)},
    {"Phone Number", int(LearnerColumn::GuardianPhone)},
    {"Telephone", int(LearnerColumn::GuardianPhone)},
    {"Tel", int(LearnerColumn::GuardianPhone)},
    {"Tel No", int(LearnerColumn::GuardianPhone)},
    {"Mobile", int(LearnerColumn::GuardianPhone)},
    {"Mobile No", int(LearnerColumn::GuardianPhone)},
    {"Contact", int(LearnerColumn::GuardianPhone)},
    {"Contacts", int(LearnerColumn::GuardianPhone)},
    {"Parent Phone", int(LearnerColumn::GuardianPhone)},
    {"Parent's Phone", int(LearnerColumn::GuardianPhone)},
    {"Parent Contact", int(LearnerColumn::GuardianPhone)},
    {"Parent/Guardian Phone", int(LearnerColumn::GuardianPhone)},
    {"Parent/Guardian Contact", int(LearnerColumn::GuardianPhone)},
    {"Guardian Contact", int(LearnerColumn::GuardianPhone)},
    {"Guardian Mobile", int(LearnerColumn::GuardianPhone)},
    {"Surname", kNamePartColumn},
    {"Surnames", kNamePartColumn},
    {"Last Name", kNamePartColumn},
    {"Family Name", kNamePartColumn},
    {"Other Name", kNamePartColumn},
    {"Other Names", kNamePartColumn},
    {"First Name", kNamePartColumn},
    {"First Names", kNamePartColumn},
    {"Given Name", kNamePartColumn},
    {"Given Names", kNamePartColumn},
    {"Forename", kNamePartColumn},
    {"Forenames", kNamePartColumn},
    {"Middle Name", kNamePartColumn},
    {"Middle Names", kNamePartColumn},
    {"Second Name", kNamePartColumn},
    {"Class", kClassColumn},
    {"Class/Stream", kClassColumn},
    {"Class & Stream", kClassColumn},
    {"Grade/Stream", kClassColumn},
    {"Grade & Stream", kClassColumn},
};

// The column a name stands for: a template column, kClassColumn or kNoColumn. Every line of a
// file is asked whether it is a header, so the names are keyed once.
int knownColumn(const QString &key) {
    static const QHash<QString, int> keys = [] {
        QHash<QString, int> names;
        for (int i = 0; i < kLearnerColumnCount; ++i)
            names.insert(columnKey(QString::fromLatin1(kColumnNames[i])), i);
        for (const ColumnWord &word : kSchoolWords)
            names.insert(columnKey(QString::fromUtf8(word.word)), word.column);
        return names;
    }();
    return keys.value(key, kNoColumn);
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
        if (knownColumn(key) != kNoColumn || key == balanceKey) ++known;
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
    layout.m_header = header;
    LearnerFileLayout named = layout;
    named.m_index.fill(-1);
    QStringList unnamed;
    QStringList nameParts;
    QStringList repeated;
    QString classColumn;
    bool balance = false;
    // Whether every column the header names stands where the template has it.
    bool templateOrder = true;
    const QString balanceKey = columnKey(QString::fromLatin1(kBalanceColumn));
    for (qsizetype i = 0; i < header.size(); ++i) {
        const QString key = columnKey(header.at(i));
        if (key.isEmpty()) continue;
        const int column = knownColumn(key);
        if (column < kLearnerColumnCount) {
            templateOrder = templateOrder && column == i;
            if (named.m_index[column] < 0)
                named.m_index[column] = i;
            else
                repeated << header.at(i);
        } else if (column == kNamePartColumn) {
            templateOrder = false;
            named.m_nameParts << i;
            nameParts << header.at(i);
        } else if (column == kClassColumn) {
            templateOrder = false;
            if (named.m_classIndex < 0) {
                named.m_classIndex = i;
                classColumn = header.at(i);
            } else {
                repeated << header.at(i);
            }
        } else if (key == balanceKey) {
            if (balance) repeated << header.at(i);
            balance = true;
        } else {
            unnamed << header.at(i);
        }
    }
    if (named.m_index[int(LearnerColumn::FullName)] >= 0 && !named.m_nameParts.isEmpty()) {
        *notes << QStringLiteral("Column(s) %1 not imported: the file's %2 column gives the learner's name.")
                      .arg(nameParts.join(QStringLiteral(", ")),
                           header.at(named.m_index[int(LearnerColumn::FullName)]));
        named.m_nameParts.clear();
    }
    if (named.m_index[int(LearnerColumn::FullName)] < 0 && named.m_nameParts.isEmpty()) {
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
    // A file with grade or stream columns of its own says the class in them. One of them alone
    // holds the class in one cell, as a "Class" column does: a grade with no stream, or a
    // stream with no grade, is read as the class it names, never given the other half.
    const qsizetype gradeIndex = named.m_index[int(LearnerColumn::GradeLevel)];
    const qsizetype streamIndex = named.m_index[int(LearnerColumn::Stream)];
    if (named.m_classIndex >= 0 && (gradeIndex >= 0 || streamIndex >= 0)) {
        named.m_classIndex = -1;
        *notes << QStringLiteral("Column %1 was not imported: the file's grade and stream columns give the "
                                 "class.")
                      .arg(classColumn);
    }
    if (gradeIndex >= 0 && streamIndex >= 0) {
        named.m_classColumns = ClassColumns::Columns;
        named.m_classCellsRequired = !named.m_exported;
    } else if (named.m_classIndex >= 0 || gradeIndex >= 0 || streamIndex >= 0) {
        if (named.m_classIndex < 0) named.m_classIndex = gradeIndex >= 0 ? gradeIndex : streamIndex;
        named.m_classColumns = ClassColumns::Cell;
        named.m_classColumnName = header.at(named.m_classIndex);
    } else {
        named.m_classColumns = ClassColumns::None;
    }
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
    if (index < 0 && column == LearnerColumn::FullName && !m_nameParts.isEmpty()) {
        QStringList parts;
        for (const qsizetype part : m_nameParts)
            if (const QString text = fields.value(part).simplified(); !text.isEmpty()) parts << text;
        return parts.join(QLatin1Char(' '));
    }
    if (index < 0) return QString();
    const QString value = fields.value(index);
    return m_exported ? withoutFormulaGuard(value) : value;
}

QString LearnerFileLayout::classCell(const QStringList &fields) const {
    return m_classColumns != ClassColumns::Cell || m_classIndex < 0 ? QString() : fields.value(m_classIndex);
}

QString LearnerFileLayout::columnName(LearnerColumn column) const {
    const qsizetype index = m_index[int(column)];
    if (!m_header.isEmpty() && index >= 0 && index < m_header.size() &&
        !m_header.at(index).trimmed().isEmpty())
        return m_header.at(index).trimmed();
    return QLatin1String(kColumnNames[size_t(column)]);
}

bool LearnerFileLayout::swallowsHeader(const CsvRecord &record, QChar delimiter) {
    if (record.lines <= 1) return false;
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
    const QStringList lines = record.fields.join(delimiter).split(lineBreak);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QStringList cells = lines.at(i).split(delimiter);
        for (QString &cell : cells)
            cell = cell.trimmed();
        if (isHeader(cells)) return true;
    }
    return false;
}

QString LearnerFileLayout::cellOr(const QStringList &fields, LearnerColumn column,
                                  const QString &fallback) const {
    const QString value = cell(fields, column);
    return value.isEmpty() && !m_exported ? fallback : value;
}

QString LearnerFileLayout::unreadableRow(const CsvRecord &record, bool header, int *rows) const {
    *rows = 1;
    // Named by the lines a spreadsheet shows them on, counted as the learners they held.
    const int first = header ? record.number + 1 : record.number;
    const int last = record.lastLine;
    if (record.unclosedQuote) {
        *rows = header ? record.lines - 1 : record.lines;
        if (*rows <= 0) return QString();
        if (*rows == 1)
            return QStringLiteral("Row %1: a quote was never closed; the row was not imported.").arg(last);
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
        *rows = header ? record.lines - 1 : record.lines;
        if (*rows == 1)
            return QStringLiteral("Row %1: a quote in row %2 ran it into the header; it was not imported.")
                .arg(last)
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

LearnerFilePlan planLearnerFile(const CsvText &csv) {
    LearnerFilePlan plan;
    const int total = int(csv.records.size());
    plan.kinds.reserve(total);
    // Whether a line leaves the admission number and name cells of its layout empty.
    QList<bool> keysEmpty;
    keysEmpty.reserve(total);
    QStringList unknownColumns;
    LearnerFileLayout layout;
    for (int i = 0; i < total; ++i) {
        const CsvRecord &record = csv.records.at(i);
        const QStringList cells = LearnerFileLayout::firstLineCells(record, csv.delimiter);
        keysEmpty << (layout.cell(cells, LearnerColumn::AdmissionNo).trimmed().isEmpty() &&
                      layout.cell(cells, LearnerColumn::FullName).trimmed().isEmpty());
        if (!LearnerFileLayout::isHeader(cells)) {
            plan.kinds << (layout.holdsLearner(cells) ? LearnerLine::Learner : LearnerLine::NoLearner);
            continue;
        }
        QStringList notes;
        layout = LearnerFileLayout::fromHeader(cells, &notes, &unknownColumns);
        if (!layout.readable() && plan.refusal.isEmpty())
            plan.refusal = QStringLiteral("The header in row %1 names no FullName column and its columns do "
                                          "not stand in the template's order, so nothing was imported. %2")
                               .arg(QString::number(record.number), LearnerFileLayout::columnsRead());
        for (const QString &note : std::as_const(notes))
            if (!plan.notes.contains(note)) plan.notes << note;
        plan.headers.insert(i, layout);
        plan.kinds << LearnerLine::Header;
    }
    if (!unknownColumns.isEmpty()) plan.notes << LearnerFileLayout::unknownColumnsNote(unknownColumns);
    const qsizetype firstHeader = plan.kinds.indexOf(LearnerLine::Header);
    // A row of the first list that lost its name stands above the second list's header too: it
    // is refused and counted, not passed over.
    plan.titles = QList<bool>(total, false);
    for (int i = total - 1, aboveHeader = 0; i >= 0; --i) {
        if (plan.kinds.at(i) == LearnerLine::Header)
            aboveHeader = 1;
        else if (plan.kinds.at(i) == LearnerLine::Learner)
            aboveHeader = 0;
        else
            plan.titles[i] = i < firstHeader || (aboveHeader && keysEmpty.at(i));
    }
    // Without a header the cells are read in the template's order; a first line that holds no
    // learner in that order says the file holds its columns in another.
    if (plan.refusal.isEmpty() && firstHeader < 0 && total > 0 &&
        plan.kinds.first() == LearnerLine::NoLearner)
        plan.refusal =
            QStringLiteral("Row %1 is neither a header the import knows nor a learner's row, so "
                           "nothing was imported. %2")
                .arg(QString::number(csv.records.first().number), LearnerFileLayout::columnsRead());
    return plan;
}

LearnerFileStep LearnerFileWalk::step(int index) {
    using Kind = LearnerFileStep::Kind;
    const CsvRecord &record = m_csv.records.at(index);
    const bool header = m_plan.kinds.at(index) == LearnerLine::Header;
    if (header) {
        m_layout = m_plan.headers.value(index);
        m_swallowedHeaderRow = 0;
    }
    // A title has the cells it has, not the header's; one a quote ran on is refused below.
    const bool title = m_plan.titles.at(index) && record.lines == 1 && !record.unclosedQuote;
    if (m_swallowedHeaderRow > 0 && !title)
        return {Kind::Refused,
                QStringLiteral("Row %1: it follows a header a quote in row %2 ran into one record, so its "
                               "columns are not known; it was not imported.")
                    .arg(record.number)
                    .arg(m_swallowedHeaderRow),
                1};
    // Cells of such a row stand under other columns than their own, or hold the rows after
    // them: stored, they would make a learner of a gender, a date of birth or five rows.
    int rows = 0;
    const QString unreadable = title ? QString() : m_layout.unreadableRow(record, header, &rows);
    if (!unreadable.isEmpty()) {
        if (LearnerFileLayout::swallowsHeader(record, m_csv.delimiter)) m_swallowedHeaderRow = record.number;
        return {Kind::Refused, unreadable, rows};
    }
    if (header) return {Kind::Header, QString(), 0};
    if (title) return {Kind::Title, titleNote(record.number, record.fields), 0};
    return {Kind::Learner, QString(), 0};
}

QString titleNote(int row, const QStringList &cells) {
    QStringList said;
    for (const QString &cell : cells)
        if (!cell.trimmed().isEmpty()) said << cell.trimmed();
    QString text = said.join(QStringLiteral(", "));
    constexpr qsizetype shown = 60;
    if (text.size() > shown) {
        const qsizetype cut = text.at(shown - 2).isHighSurrogate() ? shown - 2 : shown - 1;
        text = text.left(cut) + QChar(0x2026);
    }
    return QStringLiteral("Row %1 (%2) holds no learner and stands above a header; it was passed over.")
        .arg(QString::number(row), text);
}

} // namespace quellora
