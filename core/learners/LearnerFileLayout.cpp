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
constexpr int kNoColumn = kLearnerColumnCount + 1;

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
    LearnerFileLayout named = layout;
    named.m_index.fill(-1);
    QStringList unnamed;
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
    // A file with grade or stream columns of its own says the class in them.
    if (named.m_classIndex >= 0 && (named.m_index[int(LearnerColumn::GradeLevel)] >= 0 ||
                                    named.m_index[int(LearnerColumn::Stream)] >= 0)) {
        named.m_classIndex = -1;
        *notes << QStringLiteral("Column %1 was not imported: the file's grade and stream columns give the "
                                 "class.")
                      .arg(classColumn);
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
    if (index < 0) return QString();
    const QString value = fields.value(index);
    return m_exported ? withoutFormulaGuard(value) : value;
}

QString LearnerFileLayout::classCell(const QStringList &fields) const {
    return m_classIndex < 0 ? QString() : fields.value(m_classIndex);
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

namespace {

// A grade as a secretary writes it: without the stage the program names in brackets ("Grade 8"
// for "Grade 8 (JSS)").
QString shortGrade(const QString &grade) {
    const qsizetype bracket = grade.indexOf(QLatin1Char('('));
    return bracket > 0 ? grade.left(bracket).simplified() : grade.simplified();
}

bool sameGrade(const QString &written, const QString &grade) {
    const QString key = columnKey(written);
    return !key.isEmpty() && (key == columnKey(grade) || key == columnKey(shortGrade(grade)));
}

} // namespace

LearnerClass readClassCell(const QString &cell, const QList<LearnerClass> &schoolClasses,
                           const QStringList &gradeLevels) {
    const QString text = cell.simplified();
    if (text.isEmpty()) return {};
    const QString key = columnKey(text);
    for (const LearnerClass &known : schoolClasses) {
        const QString stream = columnKey(known.stream);
        if (key == columnKey(known.grade) + stream || key == columnKey(shortGrade(known.grade)) + stream)
            return known;
    }
    QStringList grades;
    for (const LearnerClass &known : schoolClasses)
        if (!grades.contains(known.grade)) grades << known.grade;
    for (const QString &grade : gradeLevels)
        if (!grades.contains(grade)) grades << grade;
    // A grade alone ("Grade 9 (JSS)") names no stream; else the grade comes first and the stream
    // after it, in as many words as it takes: "Grade 8 (JSS) East", "Form 2 North Wing".
    for (const QString &grade : std::as_const(grades))
        if (sameGrade(text, grade)) return {grade, QString()};
    const QStringList words = text.split(QLatin1Char(' '));
    for (qsizetype streamWords = 1; streamWords < words.size(); ++streamWords) {
        const QString gradePart = words.mid(0, words.size() - streamWords).join(QLatin1Char(' '));
        const QString streamPart = words.mid(words.size() - streamWords).join(QLatin1Char(' '));
        // Brackets hold a grade's stage ("(JSS)"), never a stream.
        if (streamPart.contains(QLatin1Char('(')) || streamPart.contains(QLatin1Char(')'))) continue;
        for (const QString &grade : std::as_const(grades))
            if (sameGrade(gradePart, grade)) return {grade, streamPart};
    }
    // A class the school and the curriculum do not know is kept as written, its last word the
    // stream, and named in the import's notes as outside the school's classes.
    if (words.size() == 1 || text.endsWith(QLatin1Char(')'))) return {text, QString()};
    return {words.mid(0, words.size() - 1).join(QLatin1Char(' ')), words.last()};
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

} // namespace quellora
