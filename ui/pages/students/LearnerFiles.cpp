#include "ui/pages/students/LearnerFiles.h"

#include "core/util/Csv.h"
#include "core/util/Files.h"

#include <QRegularExpression>
#include <QStringList>

namespace quellora {

namespace {

// A cell of a learner file holds no line break: the import refuses a record that a quote
// carried over one, as a stray quote in a class list does. A value that holds one is written
// on one line, so the file imports back.
QString onOneLine(const QString &value) {
    static const QRegularExpression lineBreaks(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    return QString(value).replace(lineBreaks, QStringLiteral(" "));
}

} // namespace

QByteArray learnerListCsv(const QList<StudentRecord> &learners) {
    QString text =
        QStringLiteral("AdmissionNo,FullName,Gender,DOB,NEMIS_UPI,GradeLevel,Stream,BoardingStatus,"
                       "GuardianName,GuardianPhone,FeeBalance\n");
    for (const StudentRecord &s : learners) {
        QStringList fields;
        for (const QString *value :
             {&s.admission_no, &s.full_name, &s.gender, &s.dob, &s.nemis_upi, &s.grade_level, &s.stream,
              &s.boarding_status, &s.guardian_name, &s.guardian_phone})
            fields << csvQuote(onOneLine(*value), CsvCells::ForSpreadsheets);
        fields << s.balance.toFixed(2);
        text += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return text.toUtf8();
}

bool writeLearnerFile(const QString &path, const QByteArray &bytes, QString *error) {
    QString reason;
    if (writeFileAtomically(path, bytes, &reason)) return true;
    if (error) *error = QStringLiteral("Could not write %1: %2").arg(path, reason);
    return false;
}

} // namespace quellora
