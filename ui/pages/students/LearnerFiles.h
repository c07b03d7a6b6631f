#pragma once

#include "core/database/AcademicRecords.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace quellora {

// The learner list export: a header over one line per learner, every field quoted except
// the balance, which is written like C's %g.
QByteArray learnerListCsv(const QList<StudentRecord> &learners);

// Writes a learner file atomically; the error names the path and the system's reason.
bool writeLearnerFile(const QString &path, const QByteArray &bytes, QString *error);

} // namespace quellora
