/*
 * Supplies what the assessment dialogs share: the choice boxes for learner, subject, term, stream
 * and exam type, the sums that turn paper marks into a score, and the checks around saving. A
 * learner's curriculum, looked up in a map built beforehand, decides which subjects are offered.
 * Before a mark is stored, settleRecordedMark looks for marks already held and lets the user
 * decide; storeMarkFromDialog does the writing. The last function cuts a finished CSV return down
 * to the learners a teacher may see.
 */
#include "ui/pages/assessments/AssessmentTools.h"

#include "core/academics/ClassRanking.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/curriculum/ScoreBands.h"
#include "core/database/DatabaseManager.h"
#include "core/learners/ClassCells.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/Csv.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/LearnerChoiceBox.h"
#include "ui/widgets/LongWorkRunner.h"
#include "ui/widgets/PeriodChoice.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/ThemeTokens.h"
#include "ui/widgets/UnreadRecords.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>

#include <algorithm>
#include <cmath>

namespace quellora {

std::optional<Fetched<ClassResults>> readClassResultsShowingProgress(QWidget *parent, const QString &title,
                                                                     const ClassResultsAsked &asked) {
    // The work holds asked by reference, not as a copy, so the caller's request must stay alive
    // and unchanged until this returns.
    return readShowingProgress<Fetched<ClassResults>>(
        parent, title, QStringLiteral("Reading the class's results\u2026"), [&asked] {
            return DatabaseManager::instance()->buildClassResultsForUser(
                asked.user, asked.grade, asked.stream, asked.term, asked.academicYear, asked.examType,
                QString());
        });
}

// The first of the selected curricula; the active one stands in when none is selected.
QString primaryCurriculumId() {
    CurriculumRegistry *registry = CurriculumRegistry::instance();
    return registry->selectedCurriculumIds().value(0, registry->activeCurriculumId());
}

// Normalises each learner's curriculum once, so that later lookups by id cost no registry call.
// Should an id occur twice, the later record wins.
QHash<int, QString> learnerCurriculumMap(const QList<StudentRecord> &learners) {
    CurriculumRegistry *registry = CurriculumRegistry::instance();
    QHash<int, QString> curricula;
    curricula.reserve(learners.size());
    for (const StudentRecord &learner : learners)
        curricula.insert(learner.id,
                         registry->normalizeCurriculumId(learner.curriculum_id, learner.grade_level));
    return curricula;
}

// An id missing from the map gets the primary curriculum. That includes the 0 which an empty
// learner box yields in fillSubjectChoices, so subjects can be listed before a learner is chosen.
QString curriculumOfLearner(const QHash<int, QString> &curricula, int learnerId) {
    const auto found = curricula.constFind(learnerId);
    return found != curricula.constEnd() ? found.value() : primaryCurriculumId();
}

QString currentTermSetting() {
    const Fetched<QString> term =
        DatabaseManager::instance()->getSetting(QStringLiteral("current_term"), QStringLiteral("Term 1"));
    // A failed read gives an empty text and not "Term 1": makeTermBox leaves its box unchosen for
    // an empty term, whereas a guessed term could file marks in the wrong one.
    return term.ok() ? term.value() : QString();
}

QComboBox *makeStreamBox(QWidget *parent) {
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("streamBox"));
    // Added first so that the box opens on it: a combo box that was empty makes the first item
    // added its current one.
    box->addItem(QStringLiteral("All Streams"));
    box->addItems(CurriculumRegistry::instance()->mergedStreamNames());
    return box;
}

QComboBox *makeTermBox(QWidget *parent, const QString &term) {
    QComboBox *box = makeAcademicTermBox(parent, term);
    // No term known (the school's could not be read): none is chosen for the user.
    if (term.isEmpty()) box->setCurrentIndex(-1);
    return box;
}

QComboBox *makeExamTypeBox(QWidget *parent, const AssessmentRecord *editing) {
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("examTypeBox"));
    // Editable, so an exam type outside the four offered can be typed, and a stored mark with such
    // a type can still show it.
    box->setEditable(true);
    box->addItems({QStringLiteral("End-Term Exam"), QStringLiteral("KCSE Trial / Mock"),
                   QStringLiteral("KPSEA / KJSEA School-Based"), QStringLiteral("Summative Assessment")});
    if (editing)
        box->setCurrentText(editing->exam_type.trimmed());
    else
        startUnchosen(box, QStringLiteral("Exam Type"));
    return box;
}

LearnerChoiceBox *makeLearnerBox(const QList<StudentRecord> &learners, QWidget *parent) {
    return makeLearnerChoice(
        learners,
        [](const StudentRecord &learner) {
            // The admission number tells apart learners who share a name and a class.
            return QStringLiteral(" (%1 - %2)")
                .arg(learner.admission_no, classText({learner.grade_level, learner.stream}));
        },
        parent);
}

QDoubleSpinBox *makeMarkSpinBox(QWidget *parent, double minimum, double maximum, double value,
                                const QString &suffix) {
    auto *box = new CheckedDoubleSpinBox(parent);
    // The order of these calls matters. Range and value are rounded to the decimals in force, and
    // a value is cut to the range: with the default upper limit of 99.99, setting 100 before the
    // range would leave 99.99.
    box->setDecimals(2);
    box->setRange(minimum, maximum);
    box->setValue(value);
    box->setSuffix(suffix);
    setFigureKind(box, FigureKind::Figure);
    return box;
}

// The curriculum id is used as given, without the normalising that learnerCurriculumMap does, so
// pass an id that came from there or from the registry.
QString gradePreview(const QString &curriculumId, double score) {
    CurriculumRegistry *registry = CurriculumRegistry::instance();
    const CurriculumDefinition definition = registry->findCurriculum(curriculumId);
    const GradeResult grade = registry->gradeForScore(curriculumId, score);
    return QStringLiteral("[%1] %2 (%3 pts) — %4")
        .arg(definition.shortName, grade.code, pointsInGeneralForm(grade.points), grade.descriptor);
}

bool storeMarkFromDialog(QDialog *dialog, const AssessmentRecord &mark) {
    QString error;
    // The reason for a failure is shown here, over the dialog; a caller that gets false need not
    // report it again.
    if (!DatabaseManager::instance()->saveAssessment(mark, &error)) {
        Prompts::instance()->warning(dialog, QStringLiteral("Save Failed"), error);
        return false;
    }
    return true;
}

// Writes nothing itself; the result tells the caller how to go on. StoreNew means the mark may be
// saved beside what is there, EditRecorded hands back the recorded mark to open, and a default
// result means the marks could not be read or the user backed out.
SettledMark settleRecordedMark(QDialog *dialog, const AssessmentRecord &mark) {
    // Every mark is kept, so a score typed again to correct one would stand beside it and pull the
    // learner's results down. Marks that could not be read may hold that one: nothing is saved.
    Fetched<QList<AssessmentRecord>> read = DatabaseManager::instance()->fetchAssessments(
        QString(), mark.term, mark.student_id, mark.academic_year);
    if (unreadWarned(dialog, read, QStringLiteral("learner's marks"))) return {};
    QList<AssessmentRecord> earlier = std::move(read).value();
    // Two marks are of one sitting when learner, subject and exam type agree. Term and year are
    // left out of the key because the fetch above already asked for this mark's term and year.
    const auto sitting = [](const AssessmentRecord &of) {
        return markSittingKey(of.student_id, QString(), QString(), of.subject, of.exam_type);
    };
    // The subject goes through the same key function as the sitting, so both comparisons treat
    // spellings alike. The exam type is left out, since marks of other types in the subject matter
    // too.
    const QString subjectKey = markSittingKey(mark.student_id, QString(), QString(), mark.subject, QString());
    earlier.removeIf([&](const AssessmentRecord &other) {
        return other.student_id != mark.student_id ||
               markSittingKey(other.student_id, QString(), QString(), other.subject, QString()) != subjectKey;
    });
    if (earlier.isEmpty()) return {SettledMark::StoreNew, {}};
    // A sitting holds one mark: a second of the same exam type is never added, only the one
    // recorded corrected. Marks of other exam types leave room for this one beside them.
    QList<AssessmentRecord> ofSitting = earlier;
    // Say the learner has an End-Term Exam and a mock mark in the subject. Typing another End-Term
    // Exam leaves one mark here, so the sitting is held; typing a Summative Assessment leaves
    // none, and both earlier marks are named in the question instead.
    ofSitting.removeIf([&](const AssessmentRecord &other) { return sitting(other) != sitting(mark); });
    const bool sittingHeld = !ofSitting.isEmpty();
    const QList<AssessmentRecord> &named = sittingHeld ? ofSitting : earlier;
    // The latest mark is the one with the highest id. The list cannot be empty: earlier was
    // checked above, and ofSitting is used only when it holds something.
    const AssessmentRecord latest =
        *std::max_element(named.cbegin(), named.cend(),
                          [](const AssessmentRecord &a, const AssessmentRecord &b) { return a.id < b.id; });
    const QString where = QStringLiteral("%1 in %2, %3 %4")
                              .arg(latest.student_name, latest.subject, latest.term, latest.academic_year);
    const QString score = QStringLiteral("%1% (%2)").arg(QString::number(latest.score), latest.exam_type);
    const QString found = named.size() == 1
                              ? QStringLiteral("A mark already exists for %1: %2.").arg(where, score)
                              : QStringLiteral("%1 marks already exist for %2; the latest is %3.")
                                    .arg(QString::number(named.size()), where, score);
    const QString typed = QString::number(mark.score);
    const QString examType = mark.exam_type.trimmed();
    // The key pressed out of habit opens the recorded mark: writing the typed score over it put a
    // figure there that nobody typed for it (a form's starting score, a sum of starting papers).
    const int answer =
        sittingHeld
            ? Prompts::instance()->choose(
                  dialog, QStringLiteral("Mark Already Recorded"),
                  found + QStringLiteral("\n\nA learner holds one %1 mark of a subject in a term: open that "
                                         "mark to change it?")
                              .arg(examType),
                  {QStringLiteral("Edit Recorded Mark"), QStringLiteral("Cancel")})
            : Prompts::instance()->choose(
                  dialog, QStringLiteral("Mark Already Recorded"),
                  found + QStringLiteral("\n\nOpen that mark to change it, or record %1% as another mark "
                                         "under its own exam type, \"%2\"?")
                              .arg(typed, examType),
                  {QStringLiteral("Edit Recorded Mark"), QStringLiteral("Record Another Mark"),
                   QStringLiteral("Cancel")});
    // The answer is the position of the button. Position 1 is "Cancel" when the sitting is held
    // and "Record Another Mark" when it is not, so it counts as consent only in the second case.
    // Any other answer saves nothing.
    if (answer == 0) return {SettledMark::EditRecorded, latest};
    if (answer == 1 && !sittingHeld) return {SettledMark::StoreNew, {}};
    return {};
}

// Refills the subject list for the learner now chosen, to be called again whenever that choice
// changes. A restricted teacher's own subjects come first, then the school's active ones, then the
// curriculum's learning areas.
void fillSubjectChoices(QComboBox *learnerBox, const QHash<int, QString> &curricula, QComboBox *subjectBox,
                        const TeacherScope &scope, const AssessmentRecord *editing) {
    const QString curriculumId = curriculumOfLearner(curricula, learnerBox->currentData().toInt());
    // Read before the box is cleared, which would lose it.
    const QString remembered = subjectBox->currentText();
    subjectBox->clear();

    QStringList names;
    const auto offer = [&names](const QString &name) {
        // A name keeps the place where it was first offered, so a subject found in all three
        // sources appears once. The comparison is exact, including upper and lower case.
        if (!names.contains(name)) names << name;
    };
    if (scope.restricted)
        for (const QString &subject : scope.subjects)
            offer(subject);
    // The school's own subject list may hold several curricula; only this learner's counts.
    // A catalogue that could not be read is said so; the curriculum's own areas are still offered.
    const Fetched<QList<SubjectRecord>> catalogue =
        DatabaseManager::instance()->fetchSubjects(QString(), QString(), QString(), curriculumId);
    if (!unreadWarned(subjectBox, catalogue, QStringLiteral("school's subjects")))
        for (const SubjectRecord &subject : catalogue.value())
            if (subject.status == QLatin1String("Active")) offer(subject.name);
    for (const QString &area : CurriculumRegistry::instance()->learningAreasFor(curriculumId))
        offer(area);

    subjectBox->addItems(names);
    // The subject chosen before stays chosen when this learner has it too; none is chosen for the
    // teacher otherwise. A stored mark keeps its own subject even when the list no longer has it,
    // so opening it never moves it to another.
    const QString wanted = !remembered.isEmpty() ? remembered
                           : editing             ? editing->subject.trimmed()
                                                 : QString();
    int chosen = wanted.isEmpty() ? -1 : subjectBox->findText(wanted);
    // Only the stored mark's own subject is added back. If the mark is in Biology and the user had
    // picked French, a learner without French gets no subject chosen, not an extra French entry.
    if (chosen < 0 && editing && !wanted.isEmpty() && wanted == editing->subject.trimmed()) {
        subjectBox->addItem(wanted);
        chosen = subjectBox->count() - 1;
    }
    // Set even when it is -1, since filling a combo box can make its first item current.
    subjectBox->setCurrentIndex(chosen);
}

QComboBox *makeSubjectBox(QWidget *parent) {
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("subjectBox"));
    takeOnlyListedChoices(box, QStringLiteral("Choose a subject"));
    return box;
}

bool checkSubjectChosen(QComboBox *subjectBox, QWidget *dialog) {
    return checkListChosen(
        subjectBox, QStringLiteral("No Subject Chosen"),
        QStringLiteral("Choose the subject from the list: a mark is recorded only under one "
                       "of the school's subjects. Nothing was saved."),
        dialog);
}

// Up to six significant digits without trailing zeros: 7.0 gives "7", 2.5 gives "2.5".
QString pointsInGeneralForm(double points) {
    return QString::number(points, 'g', 6);
}

// Works out a percentage from two or three papers, together with a text that shows how it came
// about. The science preset has a formula of its own but applies only while the maxima are exactly
// 80, 80 and 40; with any other maximum the weights decide, as for the other presets.
WeightedScore combinePaperMarks(int preset, const PaperMark &first, const PaperMark &second,
                                const PaperMark &third, bool thirdShown) {
    // Rounds for the text only: a paper mark of 45.6 is printed as 46 while the score is worked
    // out from 45.6.
    const auto whole = [](double value) { return QString::number(value, 'f', 0); };
    WeightedScore result;
    if (preset == KcseThreePaperScience && first.maximum == 80.0 && second.maximum == 80.0 &&
        third.maximum == 40.0) {
        // The two theory papers are added out of 160 and scaled to 60, and the practical counts as
        // it stands out of 40. Marks of 60, 50 and 30 give 110 / 160 * 60 = 41.25, plus 30, so
        // 71.25. The papers' weights play no part.
        const double theory = std::clamp(first.score + second.score, 0.0, 160.0);
        result.finalScore = theory / 160.0 * 60.0 + std::clamp(third.score, 0.0, 40.0);
        result.breakdown = QStringLiteral("[P1:%1/%2 + P2:%3/%4 (60%), P3:%5/%6 (40%)]")
                               .arg(whole(first.score), whole(first.maximum), whole(second.score),
                                    whole(second.maximum), whole(third.score), whole(third.maximum));
        return result;
    }

    const auto ratio = [](const PaperMark &paper) {
        // A maximum below 1 is taken as 1, which keeps a zero out of the division, and a score
        // above its maximum counts as full marks.
        return std::clamp(paper.score / std::max(paper.maximum, 1.0), 0.0, 1.0);
    };
    double totalWeight = first.weight + second.weight;
    double weighted = first.weight * ratio(first) + second.weight * ratio(second);
    if (thirdShown) {
        totalWeight += third.weight;
        weighted += third.weight * ratio(third);
    }
    // Weights need not add up to 100. Papers of 40/50 at weight 30 and 30/50 at weight 50 give 24
    // + 30 = 54 out of 80; the factor 1.25 lifts that to 67.5. When the weights are all zero the
    // score is 0.
    const double factor = totalWeight > 0.0 ? 100.0 / totalWeight : 1.0;
    result.finalScore = std::clamp(weighted * factor, 0.0, 100.0);
    // A third paper with no weight adds nothing to the score, so the text leaves it out even when
    // it is shown.
    const QString thirdPart = thirdShown && third.weight > 0.0
                                  ? QStringLiteral(", C3:%1/%2 (%3%)")
                                        .arg(whole(third.score), whole(third.maximum), whole(third.weight))
                                  : QString();
    result.breakdown = QStringLiteral("[C1:%1/%2 (%3%), C2:%4/%5 (%6%)%7]")
                           .arg(whole(first.score), whole(first.maximum), whole(first.weight),
                                whole(second.score), whole(second.maximum), whole(second.weight), thirdPart);
    return result;
}

double roundedToTenth(double score) {
    // Halves go away from zero: 71.25 becomes 712.5, then 713, then 71.3.
    return std::round(score * 10.0) / 10.0;
}

// Bands are tried from the top and the first one reached wins, so the thresholds must stay in
// falling order: 70 misses 80, reaches 65 and takes the good colours.
ScoreBand scoreBandFor(double score) {
    // A mean printed as 80.0% is coloured as 80, as it is graded, however its binary sum fell.
    if (scoreReaches(score, 80.0)) return {themeColour("score-high"), themeColour("score-high-ink")};
    if (scoreReaches(score, 65.0)) return {themeColour("score-good"), themeColour("score-good-ink")};
    if (scoreReaches(score, 50.0)) return {themeColour("score-fair"), themeColour("score-fair-ink")};
    return {themeColour("score-low"), themeColour("score-low-ink")};
}

namespace {

// CSV records, split at line feeds outside quoted fields, each without its line feed.
QStringList csvRecords(const QString &text) {
    QStringList records;
    // A doubled quote inside a quoted field flips this twice and leaves it as it was, so escaped
    // quotes need no case of their own.
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char('\n') && !quoted) {
            // Only the line feed is dropped. A carriage return before it stays with the record,
            // and sbaReturnForScope gets the old line ending back by adding a line feed.
            records << text.mid(start, i - start);
            start = i + 1;
        }
    }
    // Keeps a last record that has no line feed; a text that ends in one yields no empty record.
    if (start < text.size()) records << text.mid(start);
    return records;
}

} // namespace

// Narrows a finished return to the learners in a restricted teacher's scope, keeping their lines
// as they were written. The rows must be those the return was made from, in the same order,
// because lines and learners are matched by position alone.
QString sbaReturnForScope(const QString &returnText, const QList<ClassResultRow> &rows,
                          const TeacherScope &scope) {
    if (!scope.restricted) return returnText;
    const QStringList records = csvRecords(returnText);
    if (records.isEmpty()) return returnText;
    QString narrowed = records.first() + QLatin1Char('\n');
    // One header and one record for each row are expected, so 30 rows need 31 records. With any
    // other count a line could be credited to the wrong learner, and only the header is returned.
    if (records.size() != rows.size() + 1) return narrowed;
    DatabaseManager *dbm = DatabaseManager::instance();
    // Record 0 is the header, so the learner of row i is in record i + 1.
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (dbm->learnerInScope(rows.at(i).student, scope)) narrowed += records.at(i + 1) + QLatin1Char('\n');
    return narrowed;
}

} // namespace quellora
