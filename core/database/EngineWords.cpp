#include "core/database/EngineWords.h"

#include <QRegularExpression>

namespace quellora {

namespace {

// SQLite's extended code for a trigger's RAISE(ABORT/FAIL/ROLLBACK, ...).
constexpr int kConstraintTrigger = 19 | (7 << 8);

// The code the desk's refusal carries in place of SQLite's: no number, so no result code can
// ever read as it.
const QString &deskRefusalCode() {
    static const QString code = QStringLiteral("desk-signed-out");
    return code;
}

// SQLite's messages (its error strings and the texts its statements fail with) and the Qt
// driver's, as they would reach a refusal.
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

} // namespace

QString engineSentence(EngineTrouble trouble) {
    switch (trouble) {
    case EngineTrouble::Busy:
        return QStringLiteral(
            "Another program is using the school's database just now. Wait a moment or close "
            "that program, then try again.");
    case EngineTrouble::Damaged:
        return QStringLiteral("The school's database file is damaged. Restore the latest backup, or ask your "
                              "support contact to check the database, before going on.");
    case EngineTrouble::Disk:
        return QStringLiteral("The school's database could not be written on this computer: its disk may be "
                              "full, removed or read-only. Free space or put the disk back, then try again.");
    case EngineTrouble::Clash:
        return QStringLiteral("This clashes with records already stored (a number that must be unique, or a "
                              "record it needs that is not there), so nothing was saved. Check what was "
                              "entered and try again.");
    case EngineTrouble::Memory:
        return QStringLiteral("The computer ran out of memory. Close other programs, then try again.");
    case EngineTrouble::SignedOut:
        return QStringLiteral("This desk was signed out because its account was changed at another desk, so "
                              "nothing more is read or saved under it. Sign in again.");
    case EngineTrouble::Withheld:
        return QStringLiteral("These figures are not shown to your role.");
    case EngineTrouble::Other:
        break;
    }
    return QStringLiteral(
        "The school's records could not be read or updated. Try again; if it happens again, "
        "restore the latest backup or ask your support contact.");
}

EngineTrouble engineTrouble(const QSqlError &error) {
    if (error.nativeErrorCode() == deskRefusalCode()) return EngineTrouble::SignedOut;
    bool coded = false;
    const int extended = error.nativeErrorCode().toInt(&coded);
    if (!coded) return EngineTrouble::Other;
    // A trigger's RAISE is no constraint of the values entered: the school's schema has none, so
    // it is some other program's doing.
    if (extended == kConstraintTrigger) return EngineTrouble::Other;
    // Extended codes carry the primary code in their low byte.
    switch (extended & 0xff) {
    case 5: // busy
    case 6: // locked
        return EngineTrouble::Busy;
    case 11: // damaged file
    case 26: // not a database
        return EngineTrouble::Damaged;
    case 3:  // permission denied
    case 8:  // read-only
    case 10: // I/O error
    case 13: // disk full
    case 14: // cannot open
        return EngineTrouble::Disk;
    case 19: // constraint
        return EngineTrouble::Clash;
    case 7: // out of memory
        return EngineTrouble::Memory;
    default:
        return EngineTrouble::Other;
    }
}

bool isDatabaseFault(EngineTrouble trouble) {
    switch (trouble) {
    case EngineTrouble::Busy:
    case EngineTrouble::Damaged:
    case EngineTrouble::Disk:
    case EngineTrouble::Memory:
        return true;
    case EngineTrouble::Clash:
    case EngineTrouble::Other:
    case EngineTrouble::SignedOut:
    case EngineTrouble::Withheld:
        return false;
    }
    return false;
}

QSqlError deskRefusalError(const QString &why) {
    return QSqlError(QString(), why, QSqlError::StatementError, deskRefusalCode());
}

bool holdsEngineWords(const QString &text) {
    return !text.isEmpty() && enginePhrase().match(text).hasMatch();
}

QString engineSentence(const QSqlError &error) {
    const EngineTrouble trouble = engineTrouble(error);
    // The desk's refusal carries its own reason (disabled, renamed, given another role), which
    // the sign-out window and every refusal on the way show.
    if (trouble == EngineTrouble::SignedOut && !error.databaseText().isEmpty()) return error.databaseText();
    return engineSentence(trouble);
}

} // namespace quellora
