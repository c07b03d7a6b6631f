#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"

namespace quellora {

bool DatabaseManager::exportKnecCandidatesCsv(const QString &series, const QString &grade,
                                              const QString &path, int *count, QString *error) const {
    // The list carries birth certificates, dates of birth and guardian phones: a teacher
    // exports only the learners of their own scope.
    const QList<StudentRecord> learners =
        fetchStudentsForUser(currentUser(), QString(), grade, QString(), QStringLiteral("Active"));

    const QString centre = getSetting(QStringLiteral("knec_centre_code"), QStringLiteral("KE-CENTRE-001"));
    const QString examSeries = series.trimmed().isEmpty() ? QStringLiteral("KJSEA") : series.trimmed();

    QString text = QStringLiteral("CentreCode,ExamSeries,AdmissionNo,NEMIS_UPI,KNEC_AssessmentNo,BirthCertNo,"
                                  "CandidateName,Gender,DOB,GradeLevel,Stream,Pathway,GuardianPhone\n");
    for (const StudentRecord &s : learners) {
        const QString assessmentNo = s.knec_assessment_no.isEmpty() ? s.nemis_upi : s.knec_assessment_no;
        const QStringList fields = {centre,          examSeries,  s.admission_no,  s.nemis_upi, assessmentNo,
                                    s.birth_cert_no, s.full_name, s.gender,        s.dob,       s.grade_level,
                                    s.stream,        s.pathway,   s.guardian_phone};
        QStringList quoted;
        quoted.reserve(fields.size());
        for (const QString &field : fields)
            quoted << csvQuote(field);
        text += quoted.join(QLatin1Char(',')) + QLatin1Char('\n');
    }

    // Written beside the target and renamed over it only when complete, so a full disk or
    // a failed write never leaves a half list where the previous file was.
    if (!writeFileAtomically(path, text.toUtf8())) {
        if (error) *error = QStringLiteral("Cannot open %1 for writing.").arg(path);
        return false;
    }
    if (count) *count = int(learners.size());
    return true;
}

} // namespace quellora
