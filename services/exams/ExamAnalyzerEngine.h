#pragma once

#include "core/academics/ExamPaper.h"
#include "core/database/Fetched.h"
#include "services/exams/AiProviderProfile.h"
#include "services/exams/ExamAnalysis.h"

#include <QObject>
#include <QString>

namespace quellora {

// The exam service of the process: AI keys and the choice of key, generated papers and the
// cohort analysis. It keeps nothing between calls; every call reads the settings and the database
// afresh, so a save is seen by the next resolution, paper or analysis.
class ExamAnalyzerEngine : public QObject {
    Q_OBJECT

public:
    static ExamAnalyzerEngine *instance();

    // A key as it may be shown: "(Not Configured)" when there is none, else the masked key.
    static QString maskApiKey(const QString &key);

    // The school-wide provider, key, model and sharing switch, with their "AI_CONFIG" audit
    // entry, all in one transaction. Only a principal or administrator may; a key that cannot
    // be encrypted here is refused, never stored plain. False, with the reason in error and
    // nothing written, when refused or when the database failed.
    bool saveSchoolAiSettings(const QString &provider, const QString &apiKey, const QString &model,
                              bool allowTeachers, QString *error = nullptr);
    // An account's own provider, key, model and preference, with their "AI_TEACHER_KEY" entry, in
    // one transaction: for the account's owner or a principal or administrator. An empty account
    // name means "admin", not the signed-in user.
    bool savePersonalAiSettings(const QString &username, const QString &provider, const QString &apiKey,
                                const QString &model, bool preferPersonal, QString *error = nullptr);

    // Which key, provider and model serve the account (the signed-in user when the name is
    // empty): a preferred personal key, else the school key when it is shared, else a personal
    // key, else the built-in generator. A blank key, or one that does not decrypt on this
    // workstation, counts as none; a setting that could not be read fails the profile.
    Fetched<AiProviderProfile> resolveAiProvider(const QString &username = QString()) const;
    // What the desk says of the profile's keys saved at another workstation; empty when none was.
    static QString keySavedElsewhereText(const AiProviderProfile &profile);

    // The stored marks of one grade (empty or "All Grades": the whole school) in one term
    // (empty or "All Terms": every term) of the "academic_year" setting, analysed against the
    // target mean. A teacher's analysis covers only the learners of their scope. A pure read;
    // nothing matching gives the empty result with its labels filled, a register or marks that
    // could not be read a failure.
    Fetched<ExamAnalysisResult> analyzeExamResults(const QString &classFilter, const QString &term,
                                                   double targetMean) const;

    // A whole paper for the request: the header from the school's settings and curriculum, the
    // questions written by the service the signed-in user's key reaches, or by the built-in bank
    // whenever no key serves, the service fails or its reply holds no question. Waits for the
    // service in a local event loop (8 s at most) and writes one "EXAM_TYPESET_AI" entry either way.
    // A failure, with no service asked and nothing logged, when the term, the year, the school's
    // name or the AI settings could not be read from the settings.
    Fetched<ExamPaper> generateExamPaper(const QString &gradeLevel, const QString &subject,
                                         const QString &title, const QString &focusTopics, int questionCount,
                                         const QString &difficulty, QString *summaryOut = nullptr);

private:
    ExamAnalyzerEngine() = default;
};

} // namespace quellora
