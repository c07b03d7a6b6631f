#pragma once

// What the export tests share: a CSV file read back as a spreadsheet-minded reader would (Python's
// csv module), the folder a test exports into, and how the child of a limited write reports the
// message its export ended with.

#include "support/LimitedWrite.h"
#include "support/PdfProbe.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStringList>

#include <functional>

namespace quellora::test {

// The programs a read-back needs that are not installed: the PDF tools and python3.
inline QStringList missingReadBackTools() {
    QStringList missing = PdfProbe::missingTools();
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        missing << QStringLiteral("python3");
    return missing;
}

// The rows of a CSV file as Python's csv module reads them; empty when it could not.
inline QList<QStringList> csvRowsByPython(const QString &path) {
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, json, sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f))))\n"),
                  path});
    if (!python.waitForFinished(30000) || python.exitCode() != 0) return {};
    QList<QStringList> rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue &field : row.toArray())
            fields << field.toString();
        rows << fields;
    }
    return rows;
}

// name in the folder "exports" of folder, made when missing; empty when it cannot be made.
inline QString exportPathIn(const QString &folder, const QString &name) {
    const QString exports = QDir(folder).filePath(QStringLiteral("exports"));
    return QDir().mkpath(exports) ? QDir(exports).filePath(name) : QString();
}

// The last message an export showed as "kind|title|text" ("no message" when none); true when it
// was an information box, which an export that must fail may not end with.
inline bool lastMessageReport(const ScriptedPrompts &prompts, QString *message) {
    if (prompts.messages.isEmpty()) {
        *message = QStringLiteral("no message");
        return true;
    }
    const ScriptedPrompts::Message &last = prompts.messages.last();
    *message = last.kind + QLatin1Char('|') + last.title + QLatin1Char('|') + last.text;
    return last.kind == QLatin1String("information");
}

// An export that must fail and what it must leave as it was.
struct FailedExport {
    // The last message the export showed, as lastMessageReport gives it.
    QString said;
    // What went otherwise than it should, one finding a line; empty when all held.
    QString findings;
};

// The export to path run in a child of this test under a 64 KiB file-size limit, as a disk that
// fills part-way (see LimitedWrite.h), over an earlier file: the child must report a failure and
// the earlier file keep its bytes, with nothing left beside it.
inline FailedExport exportToFullDisk(const QSqlDatabase &db, const QString &path) {
    const QByteArray earlier("the earlier file");
    FailedExport run;
    QStringList findings;
    // The child's own writes to the school file stay small; the export does not.
    if (!writeFileBytes(path, earlier) ||
        !QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")))
        findings << QStringLiteral("cannot set the scene");
    const LimitedWrite child = writeUnderFileSizeLimit(path, 64 * 1024);
    run.said = child.message;
    if (!child.finished || child.exitCode != 0)
        findings << QStringLiteral("the child ended with %1: %2").arg(child.exitCode).arg(child.message);
    if (readFileBytes(path) != earlier) findings << QStringLiteral("the earlier file changed");
    const QStringList beside = QDir(QFileInfo(path).absolutePath())
                                   .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (beside != QStringList{QFileInfo(path).fileName()})
        findings << QStringLiteral("left in the folder: ") + beside.join(QLatin1Char(' '));
    run.findings = findings.join(QLatin1Char('\n'));
    return run;
}

// The export to path run here (runExport, answered by prompts) with a link at path to a file
// beside folder's "exports": the export must show one message, and the link and the file it
// points to stay as they were.
inline FailedExport exportThroughLink(const QString &folder, const QString &path, ScriptedPrompts &prompts,
                                      const std::function<void()> &runExport) {
    const QByteArray earlier("the earlier file");
    const QString outside = QDir(folder).filePath(QStringLiteral("outside.txt"));
    FailedExport run;
    QStringList findings;
    if (!writeFileBytes(outside, earlier) || !QFile::link(outside, path))
        findings << QStringLiteral("cannot set the scene");
    prompts.fileNames.enqueue(path);
    runExport();
    if (prompts.messages.size() != 1) findings << QStringLiteral("%1 messages").arg(prompts.messages.size());
    lastMessageReport(prompts, &run.said);
    if (!QFileInfo(path).isSymLink()) findings << QStringLiteral("the link was replaced");
    if (readFileBytes(outside) != earlier) findings << QStringLiteral("written through the link");
    run.findings = findings.join(QLatin1Char('\n'));
    return run;
}

} // namespace quellora::test
