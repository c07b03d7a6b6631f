#include "core/database/EngineWords.h"

#include <QLoggingCategory>
#include <QRegularExpression>

namespace quellora {

namespace {

Q_LOGGING_CATEGORY(lcDesk, "quellora.desk")

// SQLite's messages (its error strings and the texts its statements fail with) and the Qt
// driver's, as they reach a refusal, each one a run the sentence takes the place of.
const QRegularExpression &enginePhrase() {
    static const QRegularExpression phrase(
        QStringLiteral(
            "database (?:table )?is locked|database disk image is malformed|file is not a database|"
            "disk I/O error|database or disk is full|attempt to write a readonly database|"
            "unable to open database file|access permission denied|out of memory|"
            "locking protocol|database schema has changed|string or blob too big|"
            "datatype mismatch|bad parameter or other API misuse|authorization denied|"
            "column index out of range|SQL logic error|"
            "cannot (?:commit|rollback) - no transaction is active|"
            "cannot start a transaction within a transaction|no such savepoint: \\S+|"
            "no such (?:table|column|function|index|view|trigger): [\\w.$\"']+|"
            "ambiguous column name: [\\w.]+|table [\\w\"']+ has no column named \\w+|"
            "(?:UNIQUE |NOT NULL |CHECK |FOREIGN KEY |PRIMARY KEY )?constraint failed(?:: [\\w.]+(?:, "
            "[\\w.]+)*)?|"
            "near \"[^\"]*\": syntax error|unrecognized token: \"[^\"]*\"|"
            "too many SQL variables|malformed JSON|cannot modify \\w+ because it is a view|"
            "Unable to (?:fetch row|execute statement|execute multiple statements at a time|bind parameters|"
            "begin transaction|commit transaction|rollback transaction|reset statement)|"
            "Parameter count mismatch|Driver not loaded|Error (?:opening|closing) database|"
            "database not open"),
        QRegularExpression::CaseInsensitiveOption);
    return phrase;
}

// What a school can do about a failure, whichever way it was told.
enum class Trouble { Busy, Damaged, Disk, Clash, Memory, Other };

QString sentenceOf(Trouble trouble) {
    switch (trouble) {
    case Trouble::Busy:
        return QStringLiteral(
            "Another program is using the school's database just now. Wait a moment or close "
            "that program, then try again.");
    case Trouble::Damaged:
        return QStringLiteral("The school's database file is damaged. Restore the latest backup, or ask your "
                              "support contact to check the database, before going on.");
    case Trouble::Disk:
        return QStringLiteral("The school's database could not be written on this computer: its disk may be "
                              "full, removed or read-only. Free space or put the disk back, then try again.");
    case Trouble::Clash:
        return QStringLiteral("This clashes with records already stored (a number that must be unique, or a "
                              "record it needs that is not there), so nothing was saved. Check what was "
                              "entered and try again.");
    case Trouble::Memory:
        return QStringLiteral("The computer ran out of memory. Close other programs, then try again.");
    case Trouble::Other:
        break;
    }
    return QStringLiteral(
        "The school's records could not be read or updated. Try again; if it happens again, "
        "restore the latest backup or ask your support contact.");
}

// The trouble of a run of words, chosen by the first of them the school can do something about.
QString sentenceFor(const QString &run) {
    const auto has = [&run](const char *words) {
        return run.contains(QLatin1String(words), Qt::CaseInsensitive);
    };
    if (has("locked")) return sentenceOf(Trouble::Busy);
    if (has("disk image is malformed") || has("not a database")) return sentenceOf(Trouble::Damaged);
    if (has("disk I/O") || has("disk is full") || has("readonly") || has("unable to open") ||
        has("permission denied"))
        return sentenceOf(Trouble::Disk);
    if (has("constraint failed")) return sentenceOf(Trouble::Clash);
    if (has("out of memory")) return sentenceOf(Trouble::Memory);
    return sentenceOf(Trouble::Other);
}

} // namespace

QString engineSentence(const QSqlError &error) {
    bool coded = false;
    // Extended codes carry the primary code in their low byte.
    const int code = error.nativeErrorCode().toInt(&coded) & 0xff;
    if (!coded) return sentenceOf(Trouble::Other);
    switch (code) {
    case 5: // busy
    case 6: // locked
        return sentenceOf(Trouble::Busy);
    case 11: // damaged file
    case 26: // not a database
        return sentenceOf(Trouble::Damaged);
    case 3:  // permission denied
    case 8:  // read-only
    case 10: // I/O error
    case 13: // disk full
    case 14: // cannot open
        return sentenceOf(Trouble::Disk);
    case 19: // constraint
        return sentenceOf(Trouble::Clash);
    case 7: // out of memory
        return sentenceOf(Trouble::Memory);
    default:
        return sentenceOf(Trouble::Other);
    }
}

bool holdsEngineWords(const QString &text) {
    return !text.isEmpty() && enginePhrase().match(text).hasMatch();
}

QString deskFailureText(const QString &text) {
    if (!holdsEngineWords(text)) return text;
    qCWarning(lcDesk).noquote() << "shown as a sentence:" << text;
    // Each run of the engine's words (phrases with nothing but blanks and marks between them)
    // becomes one sentence; the words around it are the caller's own and stay.
    static const QRegularExpression between(QStringLiteral("^[\\s:;,.()\\-]*$"));
    QString shown;
    qsizetype kept = 0;
    QRegularExpressionMatchIterator it = enginePhrase().globalMatch(text);
    qsizetype runStart = -1, runEnd = -1;
    const auto closeRun = [&] {
        if (runStart < 0) return;
        QString before = text.mid(kept, runStart - kept);
        qsizetype after = runEnd;
        // "Save failed (words)." reads "Save failed: sentence." once the words are a sentence.
        if (before.endsWith(u'(') && after < text.size() && text.at(after) == u')') {
            before.chop(1);
            while (before.endsWith(u' '))
                before.chop(1);
            before += QStringLiteral(": ");
            ++after;
        }
        shown += before + sentenceFor(text.mid(runStart, runEnd - runStart));
        // The sentence has its own full stop.
        if (after < text.size() && text.at(after) == u'.') ++after;
        kept = after;
        runStart = -1;
    };
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (runStart >= 0 && between.match(text.mid(runEnd, match.capturedStart() - runEnd)).hasMatch()) {
            runEnd = match.capturedEnd();
            continue;
        }
        closeRun();
        runStart = match.capturedStart();
        runEnd = match.capturedEnd();
    }
    closeRun();
    shown += text.mid(kept);
    return shown;
}

} // namespace quellora
