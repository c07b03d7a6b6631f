#pragma once

#include <QByteArrayList>
#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quellora {

qint64 databaseFileSize(const QString &path);

// Writes beside the target and renames over it only when every byte landed, so a full disk
// leaves any earlier file untouched. An existing target that is not a regular file (a device,
// a folder, a pipe) is refused: renaming over it would replace it rather than write into it.
// So is a symbolic link, dangling or not ("Is a symbolic link"): nothing is written through
// it, and no file outside the target's folder changes. reason, when given, receives the
// system's explanation of a failure.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *reason = nullptr);
// The same from pieces written one after another, so a large payload is not copied to be
// joined; permissions, when not empty, are the new file's from its creation on.
bool writeFileAtomically(const QString &path, const QByteArrayList &pieces,
                         QFileDevice::Permissions permissions, QString *reason = nullptr);
// The same for output made as it is written (a PDF painted page by page): write fills the open
// temporary file and answers whether it managed to; the target is replaced only when it did and
// every byte landed. A new file whose name the folder's flush did not make lasting has failed:
// the earlier file is put back, or, when there was none, the new one goes.
// confirmPlaced, when given, has the last word once the new file is whole, named and on the disk
// (a record that goes with the file commits there, so it never names a file that is not in
// place): when it answers false the earlier file is put back and the reason it gives is the
// failure's. Where the folder cannot hold a second name for the earlier file (no hard links),
// the earlier file is kept by a copy beside it until the new one is in place.
using ConfirmPlaced = std::function<bool(QString *reason)>;
bool writeFileAtomically(const QString &path, QFileDevice::Permissions permissions,
                         const std::function<bool(QFileDevice &file)> &write, QString *reason = nullptr,
                         const ConfirmPlaced &confirmPlaced = {});

// Asked before every file the atomic writer writes (every export, print to PDF, backup and
// receipt goes through it): a sentence refuses the write with it as the reason and nothing is
// written. The program sets it once (the desk's own account may have been changed at another
// desk, and a desk signed out exports nothing, though the rows it exports were read before);
// none by default.
using FileWriteCheck = QString (*)();
void setFileWriteCheck(FileWriteCheck check);

// Where the atomic writer notes each folder it writes into, before the write starts, so that the
// start after a killed write finds its temporary wherever it was saving: a backup or an export
// goes wherever the user chose. Empty (the default): nothing is noted. Whatever stands at the
// record's name that is not a regular file (a link, a pipe, a folder) is replaced, never
// followed or waited on.
void noteWriteFoldersIn(const QString &recordFile);
// Notes the folder that holds path, as a write into it does, for work that leaves something
// there before its write begins.
void noteWriteFolderOf(const QString &path);
// The folders noted in recordFile. Read only when it is a regular file, not a link, of a size a
// record can have; anything else there holds no folder.
QStringList notedWriteFolders(const QString &recordFile);
// Leaves exactly folders in the record (those a start could not sweep: a stick pulled out stays
// noted until it is back), replacing whatever else stands at its name; false when it could not.
bool keepNotedWriteFolders(const QString &recordFile, const QStringList &folders);

// The temporary the atomic writer makes beside a target of the given name: "." then the name
// (cut to 64 characters), ".quellora-tmp-" and ten random letters or digits. The mark and the
// fixed-length random part say the writer made it; a killed writer leaves one behind.
QString atomicWriteTemporaryName(const QString &targetFileName);
// True for exactly the names atomicWriteTemporaryName makes, so start-up removes what a killed
// writer left and never a user's file that merely looks alike (".notes.sqlite3.bak").
bool isAtomicWriteTemporary(const QString &fileName);

// Flushes the folder that holds path to the disk, so a name just given to a file there (a
// rename into place) survives a power cut. False, with errno set, when the device refused the
// flush; a folder the system cannot open or sync at all is not a refusal.
bool flushFolderOf(const QString &path);

// Writes all of bytes, again after a short write, or fails.
bool writeWhole(QIODevice &file, const QByteArray &bytes);

// Record text (a receipt number, a learner's name) made fit to stand in a file name: every
// character outside A-Z, a-z, 0-9, ".", "_" and "-" becomes "_", and a leading "." does too,
// so no "/" or ".." can lead the name out of its folder and no name turns into a hidden file.
QString fileNamePart(const QString &text);

enum class RegularFileOpen { Opened, Missing, NotRegular, Failed };
// Opens path read-only (with extraMode added) only when it is a regular file, a link to one
// included: a pipe would block the reader until a writer came, and a device may never end.
// The open is non-blocking and the type checked again on the open descriptor, so a pipe
// put in place after the first look cannot block either. Missing: nothing is there (a
// dangling link is NotRegular); Failed: something is there that could not be opened now.
RegularFileOpen openRegularFile(QFile &file, const QString &path, QIODevice::OpenMode extraMode = {});

// The text of a file a school's own program saved: UTF-16 or UTF-32 as its byte-order mark
// says; UTF-8 where the bytes are UTF-8, with or without its mark, else Windows-1252, what a
// spreadsheet saves as plain "CSV" on a Windows computer; UTF-16 without a mark where its zero
// bytes say so. The mark is not kept, and every line end (CRLF, LF, a lone CR) becomes a line
// feed. Nothing when the bytes look like UTF-16 without a mark but do not read as it, and nothing
// when lines are plainly of two encodings (a code-page line in a file marked UTF-8 or beside a
// line of UTF-8 letters, or one line holding both): a list edited in two programs, read whole in
// either encoding, would mangle the names of the other; brokenLine then receives the number
// (from 1) of the first line that breaks the file's UTF-8. A code-page file with a line that
// reads as UTF-8 too (an accented capital before a curly quote) is read in the code page.
std::optional<QString> decodeImportText(QByteArrayView bytes, int *brokenLine = nullptr);

enum class ImportFileRead { Read, NotRegular, TooLarge, Undecodable, Failed };
// Reads a text file chosen for an import: only a regular file (a pipe would hang the window,
// a device such as /dev/zero would never end) of at most kCsvImportMaxChars characters, decoded
// as decodeImportText says. reason receives the system's words when it Failed, and what the
// school is told when it is Undecodable.
ImportFileRead readImportFile(const QString &path, QString *text, QString *reason = nullptr);

} // namespace quellora
