#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace quellora {

// Import texts above this size are refused whole: importing row by row, with an audit entry
// per row, would hold the program for many minutes.
constexpr qsizetype kCsvImportMaxChars = 20 * 1024 * 1024;
// No field of a school's file is longer; anything beyond is cut, with a note, so one wrong
// cell cannot put megabytes into a name.
constexpr qsizetype kCsvMaxCellChars = 1000;

// Imports tell their progress every so many rows, often enough for a bar to move and a
// cancel to be heard, rarely enough to cost nothing.
constexpr int kImportProgressEvery = 50;

// The note an import gives for a text above kCsvImportMaxChars.
QString csvTooLargeNote();

// One record of a CSV text: its fields, trimmed, and its number: the line of the text it starts
// on, blank lines counted, which is the row a spreadsheet shows it in and how the import notes
// name rows. A record a quote carried across line breaks ends on lastLine, the last of its lines
// that is not blank.
struct CsvRecord {
    int number = 0;
    int lastLine = 0;
    QStringList fields;
    // A quote opened in this record and never closed: the record ran to the end of the text,
    // taking in the lines after its own. swallowedLines counts those that are not blank, the
    // records a reader would have met had the quote been closed.
    bool unclosedQuote = false;
    int swallowedLines = 0;
    // The lines that are not blank the record was read from: more than one when a quote
    // carried it over a line break.
    int lines = 1;
};

// A CSV text read as spreadsheets write it: a quoted field may hold the delimiter, doubled
// quotes and line breaks; records end at LF, CRLF or a lone CR outside quotes; blank records
// (nothing but blanks) are skipped, though their lines are counted; a leading byte-order mark is dropped. The
// delimiter (tab, else semicolon, else comma) is judged on the first record that is not blank, outside
// quotes.
struct CsvText {
    QList<CsvRecord> records;
    QChar delimiter = QLatin1Char(',');
    // Notes on what was read differently from the text: cells cut to the cap, cells that lost
    // control characters (NUL, escape, ...; a tab, and a line break inside quotes, are kept),
    // a quote left open.
    QStringList notes;
};

// Whether one delimiter serves the whole text (judged on its first record, as above) or each
// record has its own, judged the same way on that record.
enum class CsvDelimiter { FirstRecord, EachRecord };

CsvText readCsvText(const QString &text, CsvDelimiter choice = CsvDelimiter::FirstRecord);

// An import's text read into csv, its notes added to messages. False when there is nothing
// to import: no record, or a text above kCsvImportMaxChars (refused whole with a note).
bool readCsvForImport(const QString &text, CsvText *csv, QStringList *messages);

// Whether the first field of line 1 is a column name rather than a code: it holds one of the
// words (in any case) and no digit, since the codes a school writes there carry digits.
bool isHeaderField(const QString &field, std::initializer_list<const char *> words);

// The delimiter of one line, ignoring what stands inside quotes.
QChar detectCsvDelimiter(QStringView line);

// What a CSV file is for. A spreadsheet runs a cell that begins with "=", "+", "-" or "@" as a
// formula, so in a file meant for one (a learner list, a marksheet, a broadsheet) such a cell
// that is not a number is written with a leading apostrophe, which the spreadsheet shows as
// text and does not keep. Files with a format of their own (national returns, candidate
// registration) keep their cells as they stand.
enum class CsvCells { AsTheyStand, ForSpreadsheets };

// One CSV field, always quoted, inner quotes doubled.
QString csvQuote(const QString &text, CsvCells cells = CsvCells::AsTheyStand);
// The same field added to the end of a file's text as it is built: a long export then makes no
// string a cell.
void appendCsvQuoted(QString &out, QStringView text, CsvCells cells = CsvCells::AsTheyStand);
// A cell of a file written with CsvCells::ForSpreadsheets as it was before the apostrophe was
// added: the apostrophe goes only where csvQuote would have put it, so "'=Sum" reads "=Sum" and
// "''=Sum" (the value "'=Sum", guarded) reads "'=Sum", but "'Neill" and "'-5" stay as they stand.
QString withoutFormulaGuard(const QString &cell);
// A code as typed or scanned (an admission or receipt number) reduced to what compares:
// without invisible format characters (zero-width spaces and joiners, byte-order marks), in
// Unicode's compatibility form (NFKC: full-width letters and digits are the plain ones), trimmed
// and in capitals. Two codes are the same only when these are equal and not empty.
QString normalizedCode(const QString &code);
// The text without invisible format characters, otherwise as it was.
QString withoutFormatCharacters(QString text);
// A name as names compare (a club, a house, an exam type): case folded, runs of blanks of any
// kind one blank, blanks at either end and invisible format characters dropped, so "Opener  CAT"
// with a doubled or no-break blank, or a zero-width space inside, is "Opener CAT"; in Unicode's
// compatibility form (NFKC), so "E" with a combining acute is "É" and full-width letters are the
// plain ones. SQL has the same as quellora_name_fold.
QString nameFold(const QString &name);
// The text as a device may be sent it: tabs and line breaks become blanks, every other control
// character (NUL, escape, a printer's command bytes) is dropped.
QString withoutControlCharacters(QString text);
// Text from a peer as it may be stored and shown: NUL, escape and every other control
// character dropped, and the direction overrides and isolates (U+202A-U+202E, U+2066-U+2069)
// with them; tabs and line breaks, which free text may hold, kept.
QString withoutStrayControlCharacters(QString text);

} // namespace quellora
