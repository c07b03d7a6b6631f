#pragma once

#include "core/academics/AcademicRecords.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace quellora {

// The learner list export: a header over one line per learner, every field quoted except
// the balance, which is written in plain fixed-point with two decimals (1234567.89, never
// 1.23457e+06), so a spreadsheet reads back the amount that was owed to the cent.
QByteArray learnerListCsv(const QList<StudentRecord> &learners);

// Writes a learner file atomically; the error names the path and the system's reason.
bool writeLearnerFile(const QString &path, const QByteArray &bytes, QString *error);

} // namespace quellora
