#pragma once

// The targets a document writer must refuse without harm: a folder that is not there, a
// read-only folder, a full disk, and a symbolic link (live or dangling) at the target. Every
// refusal reports the writer's own text, leaves the folder as it was, keeps an earlier file and
// changes nothing outside the folder. A test program using it answers runLimitedWriteChild
// with the same writer in its main.

#include "support/LimitedWrite.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace quellora::test {

inline void addObstructedWriteRows() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing folder") << "missing";
    QTest::newRow("read-only folder") << "readonly";
    QTest::newRow("full disk") << "full";
    QTest::newRow("link at the target") << "link";
    QTest::newRow("dangling link") << "dangling";
}

inline QStringList entriesOf(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
}

// What went wrong writing fileName into a folder obstructed as kind says, one finding a line;
// empty when the writer refused cleanly with expectedError (its %1 the target's path).
inline QString obstructedWriteFindings(const QString &kind, const QString &fileName,
                                       const std::function<bool(const QString &, QString *)> &write,
                                       const QString &expectedError) {
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString folder =
        kind == QStringLiteral("missing") ? dir.filePath(QStringLiteral("gone")) : dir.path();
    const QString path = folder + QLatin1Char('/') + fileName;
    const QByteArray before = "%PDF-1.4 an earlier file\n";
    const QString linked = outside.filePath(QStringLiteral("elsewhere.pdf"));
    const bool obstructed = kind == QStringLiteral("readonly") || kind == QStringLiteral("full");
    const bool link = kind == QStringLiteral("link");
    QStringList findings;
    if ((obstructed && !writeFileBytes(path, before)) || (link && !writeFileBytes(linked, before)) ||
        ((link || kind == QStringLiteral("dangling")) && !QFile::link(linked, path)))
        return QStringLiteral("fixture not made");
    const QStringList entriesBefore = entriesOf(folder);

    QString message;
    if (obstructed) {
        const LimitedWrite child = writeIntoObstructedFolder(
            path, folder,
            kind == QStringLiteral("readonly") ? FolderObstacle::ReadOnly : FolderObstacle::Full);
        if (!child.finished || child.exitCode != 0)
            findings << QStringLiteral("child exit %1").arg(child.exitCode);
        message = child.message;
    } else {
        if (write(path, &message)) findings << QStringLiteral("written");
        if (write(path, nullptr)) findings << QStringLiteral("written without an out-parameter");
    }
    if (message != expectedError.arg(path)) findings << QStringLiteral("error: ") + message;
    if (entriesOf(folder) != entriesBefore)
        findings << QStringLiteral("folder changed: ") + entriesOf(folder).join(u' ');
    if ((obstructed && readFileBytes(path) != before) || (link && readFileBytes(linked) != before))
        findings << QStringLiteral("earlier file changed");
    if (kind == QStringLiteral("dangling") && QFileInfo::exists(linked))
        findings << QStringLiteral("link followed");
    const QStringList outsideNow = entriesOf(outside.path());
    if (outsideNow != (link ? QStringList{QStringLiteral("elsewhere.pdf")} : QStringList()))
        findings << QStringLiteral("outside changed: ") + outsideNow.join(u' ');
    return findings.join(QLatin1Char('\n'));
}

} // namespace quellora::test
