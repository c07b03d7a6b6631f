#pragma once

// TeX engines a test puts first on PATH: small shell scripts that record how they were run and
// then do what the test says (write a PDF, fail, hang, crash), for the paths the real engine
// cannot be made to take.

#include "support/TestFiles.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

namespace quellora::test {

// Puts PATH back when a test that narrowed it ends, whichever way it ends.
class PathOverride {
public:
    explicit PathOverride(const QString &path) : m_saved(qgetenv("PATH")) { qputenv("PATH", path.toUtf8()); }
    ~PathOverride() { qputenv("PATH", m_saved); }
    PathOverride(const PathOverride &) = delete;
    PathOverride &operator=(const PathOverride &) = delete;

private:
    QByteArray m_saved;
};

// A fake engine: records how it was run in its record folder, then does what body says.
inline void installFakeEngine(const QString &folder, const QString &name, const QString &recordFolder,
                              const QString &body) {
    const QString script = QStringLiteral("#!/bin/sh\n"
                                          "PATH=/usr/bin:/bin\n"
                                          "rec='%1'\n"
                                          "printf '%s\\n' \"$@\" > \"$rec/argv\"\n"
                                          "pwd > \"$rec/cwd\"\n"
                                          "env > \"$rec/env\"\n"
                                          "cp document.tex \"$rec/document.tex\" 2>/dev/null\n"
                                          "%2\n")
                               .arg(recordFolder, body);
    const QString path = folder + u'/' + name;
    QVERIFY(writeFileBytes(path, script.toUtf8()));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

} // namespace quellora::test
