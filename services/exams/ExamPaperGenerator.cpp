#include "core/database/DeskSessionMark.h"
#include "services/exams/AiQuestionService.h"
#include "services/exams/CurriculumQuestionBank.h"
#include "services/exams/ExamAnalyzerEngine.h"

#include "core/curriculum/CurriculumRegistry.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SettingsStore.h"
#include "services/messaging/SecretMask.h"

#include <QCryptographicHash>
#include <QLoggingCategory>

namespace quellora {

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcAi, "quellora.ai")

// Enough of a refusal to tell a bad key from an outage, not a whole page of it.
constexpr qsizetype kQuotedReplyBytes = 200;

// The same grade and subject always give the same code.
QString generatedPaperCode(const QString &shortName, const QString &gradeLevel, const QString &subject) {
    const QByteArray digest =
        QCryptographicHash::hash((gradeLevel + subject).toUtf8(), QCryptographicHash::Md5).toHex();
    return u"%1-%2/1"_s.arg(shortName, QString::fromLatin1(digest.left(3)).toUpper());
}

// The paper's header; a failure when the term or the year could not be read, since a paper is
// saved and printed under them and "Term 1" is no stand-in for the school's term.
Fetched<ExamPaper> paperHeader(const QString &gradeLevel, const QString &subject, const QString &title,
                               const CurriculumDefinition &curriculum) {
    const DatabaseManager *database = DatabaseManager::instance();
    ExamPaper paper;
    const Fetched<SchoolPeriod> period =
        database->settings().readPeriod(QString(), QString(), u"Term 1"_s, u"no paper was generated"_s);
    if (!period.ok()) return failedAs<ExamPaper>(period);
    paper.term = period.value().term;
    paper.academicYear = period.value().year;
    paper.gradeLevel = gradeLevel;
    if (paper.gradeLevel.isEmpty())
        paper.gradeLevel = curriculum.gradeLevels.isEmpty() ? u"Grade 8"_s : curriculum.gradeLevels.first();
    paper.subject = subject.isEmpty() ? u"Mathematics"_s : subject;
    paper.title = title.isEmpty() ? u"END OF %1 SUMMATIVE ASSESSMENT"_s.arg(paper.term.toUpper()) : title;
    paper.duration = u"2 Hours"_s;
    paper.examinerName = database->actingUser().fullName;
    if (paper.examinerName.isEmpty()) paper.examinerName = u"Subject Teacher / Head of Department"_s;
    paper.paperCode = generatedPaperCode(curriculum.shortName, paper.gradeLevel, paper.subject);
    paper.instructions =
        QStringList{
            u"1. Write your Full Name, %1, Class and Stream clearly in the spaces provided above."_s.arg(
                curriculum.admissionNoLabel),
            u"2. Answer ALL questions in Section A and Section B in the spaces provided on this question paper."_s,
            u"3. Show all necessary working, steps, and labelled diagrams clearly."_s,
            u"4. Graded under the %1 (%2)."_s.arg(curriculum.name, curriculum.gradingScaleName),
        }
            .join(u'\n');
    return Fetched<ExamPaper>::rows(std::move(paper));
}

QString chosenKey(const AiProviderProfile &profile) {
    if (profile.keySource == AiKeySource::personalTeacherKey()) return profile.personalApiKey.trimmed();
    if (profile.keySource == AiKeySource::universalSchoolKey()) return profile.universalApiKey.trimmed();
    return {};
}

// The questions the service writes into the paper; false, with the reason in the log, when it
// wrote none. Only the service's name and the program's own words are logged, and a service's
// text only with the key masked, since a refusal may quote the key it was sent.
bool questionsFromService(AiService service, const AiProviderProfile &profile, const QString &key,
                          const QString &prompt, const QString &focusTopics, ExamPaper &paper) {
    const QString name = aiServiceName(service);
    const AiServiceReply reply =
        exchangeWithAiService(buildAiServiceRequest(service, profile.activeModel, key, prompt));
    if (!reply.delivered) {
        const QString quoted =
            withSecretsMasked(QString::fromUtf8(reply.body.left(kQuotedReplyBytes)).simplified(), {key});
        qCWarning(lcAi).noquote()
            << u"%1 wrote no questions (%2)%3; the built-in question bank is used"_s.arg(
                   name, reply.failure, quoted.isEmpty() ? QString() : u": "_s + quoted);
        return false;
    }
    if (!parseAiQuestions(aiReplyText(service, reply.body), focusTopics, paper)) {
        qCWarning(lcAi).noquote()
            << u"%1 replied without a usable question; the built-in question bank is used"_s.arg(name);
        return false;
    }
    return true;
}

} // namespace

Fetched<ExamPaper> ExamAnalyzerEngine::generateExamPaper(const QString &gradeLevel, const QString &subject,
                                                         const QString &title, const QString &focusTopics,
                                                         int questionCount, const QString &difficulty,
                                                         QString *summaryOut) {
    const CurriculumRegistry *curricula = CurriculumRegistry::instance();
    const CurriculumDefinition curriculum =
        curricula->findCurriculum(curricula->normalizeCurriculumId(QString(), gradeLevel));
    DatabaseManager *database = DatabaseManager::instance();

    // Read before any service is asked: a paper the school's settings cannot head is not written.
    Fetched<ExamPaper> header = paperHeader(gradeLevel, subject, title, curriculum);
    if (!header.ok()) return header;
    const Fetched<QString> schoolName = database->readSetting(u"school_name"_s, u"Our School"_s);
    if (!schoolName.ok())
        return Fetched<ExamPaper>::failed(unreadSettingText(u"school's name"_s, u"no paper was generated"_s));
    // Nor by a service the school's AI settings were not read to choose.
    const Fetched<AiProviderProfile> profileRead = resolveAiProvider();
    if (!profileRead.ok())
        return Fetched<ExamPaper>::failed(unreadSettingText(u"AI settings"_s, u"no paper was generated"_s));
    const AiProviderProfile &profile = profileRead.value();
    ExamPaper paper = header.value();
    const QString key = chosenKey(profile);
    // Filled in one pass: a subject, focus or difficulty holding "%1" goes to the service as typed.
    const QString prompt =
        u"Generate a %1 examination paper for %2 in %3. Focus topics: %4. Difficulty: %5. Return ONLY a JSON "
        "array of %6 objects with keys: section, strandTopic, competencyLevel, questionText, marks, "
        "markingScheme."_s.arg(curriculum.name, paper.gradeLevel, paper.subject, focusTopics, difficulty,
                               QString::number(qBound(4, questionCount, 12)));

    const AiService service = routeAiService(profile.activeProvider, key);
    // The service is waited for with the window's events running: a desk signed out meanwhile
    // gets no paper, and nothing of it is recorded under whoever signed in.
    const DeskSessionMark session;
    const bool written =
        service != AiService::None && questionsFromService(service, profile, key, prompt, focusTopics, paper);
    if (!session.live())
        return Fetched<ExamPaper>::failed(
            u"The desk was signed out before the AI service answered, so no paper was generated."_s);
    if (!written) {
        paper.questions.clear();
        QuestionBankValues values;
        values.schoolName = schoolName.value();
        values.currencyCode = LocalizationManager::instance()->currencyCode();
        values.term = paper.term;
        values.subject = paper.subject;
        values.gradeLevel = paper.gradeLevel;
        values.curriculumShortName = curriculum.shortName;
        fillFromQuestionBank(paper, values, focusTopics, questionCount);
    }

    const QString count = QString::number(paper.questions.size());
    const QString total = QString::number(paper.totalMarks());
    if (summaryOut)
        *summaryOut =
            u"Generated %1 %2 questions (%3 total marks) for %4 — %5.\n• Generator: %6 (%7)\n• "
            "Difficulty: %8"_s.arg(count, curriculum.shortName, total, paper.gradeLevel, paper.subject,
                                   profile.activeProvider, profile.activeModel, difficulty);
    database->logAudit(u"EXAM_TYPESET_AI"_s, u"Generated %1 Exam (%2, %3 Qs, %4 Marks) using %5 [%6]"_s.arg(
                                                 paper.subject, paper.gradeLevel, count, total,
                                                 profile.keySource, profile.activeModel));
    return Fetched<ExamPaper>::rows(std::move(paper));
}

} // namespace quellora
