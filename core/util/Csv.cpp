#include "core/util/Csv.h"

#include <QRegularExpression>

#include <algorithm>

namespace quellora {

namespace {

bool isBlank(const QStringList &fields) {
    for (const QString &field : fields)
        if (!field.isEmpty()) return false;
    return true;
}

// Cuts text to its first cap characters, a surrogate pair counting as the one character a person
// sees (an emoji is one, not two); a cut never splits a pair. Whether anything was cut.
bool capCharacters(QString &text, qsizetype cap) {
    if (text.size() <= cap) return false;
    qsizetype units = 0;
    for (qsizetype characters = 0; units < text.size(); ++characters) {
        if (characters == cap) {
            text.truncate(units);
            return true;
        }
        const bool pair =
            text[units].isHighSurrogate() && units + 1 < text.size() && text[units + 1].isLowSurrogate();
        units += pair ? 2 : 1;
    }
    return false;
}

// What a cell keeps while it is read: enough UTF-16 units for the cap's characters, each a
// surrogate pair at worst, and one more to tell a cell over the cap.
constexpr qsizetype kCellRoom = 2 * kCsvMaxCellChars + 1;

} // namespace

bool readCsvForImport(const QString &text, CsvText *csv, QStringList *messages) {
    if (text.size() > kCsvImportMaxChars) {
        *messages << csvTooLargeNote();
        return false;
    }
    *csv = readCsvText(text);
    *messages << csv->notes;
    return !csv->records.isEmpty();
}

bool isHeaderField(const QString &field, std::initializer_list<const char *> words) {
    for (const QChar c : field)
        if (c.isDigit()) return false;
    for (const char *word : words)
        if (field.contains(QLatin1String(word), Qt::CaseInsensitive)) return true;
    return false;
}

QChar detectCsvDelimiter(QStringView line) {
    bool inQuotes = false;
    bool semicolon = false;
    bool tab = false;
    for (const QChar c : line) {
        if (c == u'"')
            inQuotes = !inQuotes;
        else if (!inQuotes && c == u'\t')
            tab = true;
        else if (!inQuotes && c == u';')
            semicolon = true;
    }
    if (tab) return QLatin1Char('\t');
    if (semicolon) return QLatin1Char(';');
    return QLatin1Char(',');
}

namespace {

// Where the record starting at start ends: its first line break outside quotes, or the end.
qsizetype recordEnd(QStringView text, qsizetype start) {
    bool inQuotes = false;
    qsizetype end = start;
    for (; end < text.size(); ++end) {
        const QChar c = text[end];
        if (c == u'"')
            inQuotes = !inQuotes;
        else if (!inQuotes && (c == u'\n' || c == u'\r'))
            break;
    }
    return end;
}

// The lines of text (ended by LF, CRLF or a lone CR) that are not blank records (lines with
// something besides blanks, delimiters and quotes), and how many lines after the first the last
// of them stands.
struct FilledLines {
    int count = 0;
    int last = 0;
};

FilledLines filledLines(QStringView text, QChar delimiter) {
    FilledLines lines;
    int line = 0;
    bool filled = false;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const QChar c = i < text.size() ? text[i] : QChar(u'\n');
        if (c == u'\n' || c == u'\r') {
            if (filled) {
                ++lines.count;
                lines.last = line;
            }
            filled = false;
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            ++line;
        } else if (!c.isSpace() && c != delimiter && c != u'"') {
            filled = true;
        }
    }
    return lines;
}

} // namespace

CsvText readCsvText(const QString &input, CsvDelimiter choice) {
    CsvText result;
    QStringView text(input);
    if (text.startsWith(QChar(0xFEFF))) text = text.mid(1);

    // The delimiter comes from the first record with anything but blanks in it.
    for (qsizetype start = 0; start < text.size();) {
        const qsizetype end = recordEnd(text, start);
        const QStringView record = text.mid(start, end - start);
        if (!record.trimmed().isEmpty()) {
            result.delimiter = detectCsvDelimiter(record);
            break;
        }
        start = end + 1;
    }

    QChar delimiter = result.delimiter;
    // A statement chooses the delimiter line by line: its title, header and payments may each
    // be written another way.
    const auto startRecord = [&](qsizetype at) {
        if (choice == CsvDelimiter::EachRecord)
            delimiter = detectCsvDelimiter(text.mid(at, recordEnd(text, at) - at));
    };
    startRecord(0);
    QStringList fields;
    QString field;
    bool inQuotes = false;
    bool cut = false;
    bool fieldCleaned = false;
    // Whether the cell dropped more than blanks once it had filled its room.
    bool overflowed = false;
    QStringList cleanedColumns;
    // The line breaks met so far, inside quotes or not (CRLF is one), and the line the record
    // being read starts on.
    int breaks = 0;
    int recordLine = 1;
    // Where the record being read starts, whether a quote carried it over a line break, and
    // whether that quote was never closed.
    qsizetype recordStart = 0;
    bool quotedBreak = false;
    bool unclosed = false;
    const auto endField = [&] {
        QString value = field.trimmed();
        if (capCharacters(value, kCsvMaxCellChars) || overflowed) cut = true;
        fields << value;
        if (fieldCleaned) cleanedColumns << QString::number(fields.size());
        field.clear();
        fieldCleaned = false;
        overflowed = false;
    };
    // Blanks before a cell's first character would be trimmed; kept, they took room from the
    // cell and cut its end silently. A full cell grows no further, so one wrong cell cannot put
    // megabytes in memory.
    const auto append = [&](QChar c) {
        if (field.isEmpty() && c.isSpace()) return;
        if (field.size() < kCellRoom)
            field += c;
        else if (!c.isSpace())
            overflowed = true;
    };
    // Printable ASCII other than blanks, quotes and the delimiter: such a character is appended
    // as it stands, so a run of them (most of a school's file) goes in at once, as the run's
    // characters one by one would.
    const auto plain = [&](QChar c) {
        return c.unicode() > u' ' && c.unicode() < 0x7f && c != u'"' && c != delimiter;
    };
    const auto appendPlainRun = [&](qsizetype &i) {
        qsizetype end = i + 1;
        while (end < text.size() && plain(text[end]))
            ++end;
        const qsizetype room = std::max<qsizetype>(kCellRoom - field.size(), 0);
        if (end - i > room) overflowed = true;
        field += text.mid(i, std::min(end - i, room));
        i = end - 1;
    };
    const auto endRecord = [&](qsizetype end) {
        endField();
        if (!isBlank(fields)) {
            const int number = recordLine;
            const FilledLines filled = quotedBreak
                                           ? filledLines(text.mid(recordStart, end - recordStart), delimiter)
                                           : FilledLines{1, 0};
            const int lines = std::max(filled.count, 1);
            if (cut)
                result.notes << QStringLiteral(
                                    "Row %1: a cell longer than %2 characters was cut to that length.")
                                    .arg(number)
                                    .arg(kCsvMaxCellChars);
            if (!cleanedColumns.isEmpty())
                result.notes << QStringLiteral("Row %1: control characters were removed from column %2.")
                                    .arg(number)
                                    .arg(cleanedColumns.join(QStringLiteral(", ")));
            result.records.append(
                {number, number + filled.last, fields, unclosed, unclosed ? lines - 1 : 0, lines});
        }
        quotedBreak = false;
        fields.clear();
        cut = false;
        cleanedColumns.clear();
    };
    // NUL, escape and the other control characters would cut a name where it is stored or
    // drive a printer it is sent to; a tab, and a line break inside quotes, are the format's own.
    const auto keep = [&](QChar c, qsizetype at) {
        const bool lineBreak = c == u'\n' || c == u'\r';
        if (c.category() != QChar::Other_Control || c == u'\t' || (inQuotes && lineBreak)) {
            append(c);
            quotedBreak = quotedBreak || lineBreak;
            // A spreadsheet shows the line a quote carried on as a row of its own.
            if (c == u'\n' || (c == u'\r' && (at + 1 >= text.size() || text[at + 1] != u'\n'))) ++breaks;
        } else {
            fieldCleaned = true;
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    append(u'"');
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else if (plain(c)) {
                appendPlainRun(i);
            } else {
                keep(c, i);
            }
        } else if (c == u'"') {
            inQuotes = true;
        } else if (c == delimiter) {
            endField();
        } else if (c == u'\n' || c == u'\r') {
            const qsizetype end = i;
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            endRecord(end);
            ++breaks;
            recordLine = breaks + 1;
            startRecord(i + 1);
            recordStart = i + 1;
        } else if (plain(c)) {
            appendPlainRun(i);
        } else {
            keep(c, i);
        }
    }
    if (inQuotes) {
        result.notes << QStringLiteral("Row %1: a quote was never closed; the rest of the file was read as "
                                       "one cell.")
                            .arg(recordLine);
        unclosed = true;
    }
    endRecord(text.size());
    return result;
}

namespace {

// Whether a spreadsheet would run the text as a formula: it begins with "=", "+", "-" or "@"
// and is not a number.
bool readsAsFormula(QStringView text) {
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    return !text.isEmpty() && QStringView(u"=+-@").contains(text.front()) && !number.match(text).hasMatch();
}

// Whether a cell written for a spreadsheet gets the apostrophe: it reads as a formula once the
// apostrophes it begins with, if any, are set aside. A value that already begins with one
// ("'=x") gets another, so reading the file back takes off only the one the writer added.
bool takesFormulaGuard(QStringView text) {
    qsizetype lead = 0;
    while (lead < text.size() && text[lead] == u'\'')
        ++lead;
    return readsAsFormula(text.mid(lead));
}

} // namespace

QString withoutFormulaGuard(const QString &cell) {
    if (cell.startsWith(QLatin1Char('\'')) && takesFormulaGuard(cell)) return cell.mid(1);
    return cell;
}

void appendCsvQuoted(QString &out, QStringView text, CsvCells cells) {
    out += QLatin1Char('"');
    if (cells == CsvCells::ForSpreadsheets && takesFormulaGuard(text)) out += QLatin1Char('\'');
    qsizetype from = 0;
    for (qsizetype quote = text.indexOf(u'"'); quote >= 0; quote = text.indexOf(u'"', from)) {
        out.append(text.mid(from, quote + 1 - from));
        out += QLatin1Char('"');
        from = quote + 1;
    }
    out.append(text.mid(from));
    out += QLatin1Char('"');
}

QString csvQuote(const QString &text, CsvCells cells) {
    QString quoted;
    quoted.reserve(text.size() + 3);
    appendCsvQuoted(quoted, text, cells);
    return quoted;
}

QString withoutFormatCharacters(QString text) {
    text.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
    return text;
}

QString nameFold(const QString &name) {
    // Nearly every name is printable ASCII with single blanks inside, which folds to its letters
    // lowered: readers fold a name a mark, and the general fold costs several copies.
    bool plain = name.isEmpty() || (name.front() != u' ' && name.back() != u' ');
    for (qsizetype i = 0; plain && i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        plain = c >= 0x20 && c < 0x7f && !(c == u' ' && i > 0 && name.at(i - 1) == u' ');
    }
    if (plain) return name.toLower();
    // One spelling however it was typed: an accent composed or following its letter, full-width
    // letters and blanks of a phone's keyboard. Folded case can leave a letter decomposed
    // ("ǰ"), so the folded text is composed again.
    return withoutFormatCharacters(name)
        .normalized(QString::NormalizationForm_KC)
        .simplified()
        .toCaseFolded()
        .normalized(QString::NormalizationForm_KC);
}

QString withoutControlCharacters(QString text) {
    for (QChar &c : text)
        if (c == u'\t' || c == u'\n' || c == u'\r') c = u' ';
    text.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    return text;
}

QString withoutStrayControlCharacters(QString text) {
    text.removeIf([](QChar c) {
        // Direction overrides and isolates make a stored code or name show otherwise than it
        // reads, wherever it is shown or printed.
        const char16_t u = c.unicode();
        if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069)) return true;
        return c.category() == QChar::Other_Control && c != u'\t' && c != u'\n' && c != u'\r';
    });
    return text;
}

QString normalizedCode(const QString &code) {
    return withoutFormatCharacters(code).normalized(QString::NormalizationForm_KC).trimmed().toUpper();
}

QString csvTooLargeNote() {
    return QStringLiteral(
               "The import text is larger than %1 MB and was not imported. Split it into smaller files.")
        .arg(kCsvImportMaxChars / (1024 * 1024));
}

} // namespace quellora
