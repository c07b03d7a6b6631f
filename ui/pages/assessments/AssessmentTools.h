#pragma once

// Pieces the marks dialogs share: the learners a user may record marks for, the subjects
// offered for one of them, the weighted paper arithmetic, the colours of score bands and
// the one way files leave this page.

#include "core/academics/AcademicRecords.h"
#include "core/accounts/UserRecord.h"
#include "core/database/Fetched.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QString>

#include <optional>

class QComboBox;
class QDialog;
class QDoubleSpinBox;
class QWidget;

namespace quellora {

class LearnerChoiceBox;

// The class, period and exam type whose ranked results a class-wide page asks for, and whose scope.
struct ClassResultsAsked {
    UserRecord user;
    QString grade;
    QString stream;
    QString term;
    QString academicYear;
    QString examType;
};
// The ranked results of a class, read on a worker thread of their own (they grow with the class
// and its years of marks) while the window goes on answering, with a progress window and its
// Cancel. Nothing when the person cancelled, or when the desk's session that asked ended
// meanwhile: what was read for one user is shown to nobody else.
std::optional<Fetched<ClassResults>> readClassResultsShowingProgress(QWidget *parent, const QString &title,
                                                                     const ClassResultsAsked &asked);

// The school's first selected curriculum, else the active one.
QString primaryCurriculumId();

// Learner id to the curriculum id the learner's marks are graded under.
QHash<int, QString> learnerCurriculumMap(const QList<StudentRecord> &learners);
QString curriculumOfLearner(const QHash<int, QString> &curricula, int learnerId);

// The term the school is in now; "Term 1" until one is set; empty when it could not be read.
QString currentTermSetting();
// The "termBox" choice of Term 1 to 3, on `term` when it is one of them, else on the first.
QComboBox *makeTermBox(QWidget *parent, const QString &term);
// The "examTypeBox" of the mark dialogs: the school's usual exam types, or one typed. On the
// stored exam type of a mark opened to be changed (editing); for a new mark none is chosen and
// Save names the box, so that no mark is filed under an exam type nobody chose.
QComboBox *makeExamTypeBox(QWidget *parent, const AssessmentRecord *editing = nullptr);

// The "streamBox" of the class dialogs: "All Streams", then the streams of the school's curricula.
QComboBox *makeStreamBox(QWidget *parent);

// The "learnerBox" of the mark dialogs, "Full Name (ADM - Grade Stream)" a learner, its id as the
// data: a learner is found by the admission number typed whole, as at the fee desk.
LearnerChoiceBox *makeLearnerBox(const QList<StudentRecord> &learners, QWidget *parent);
// A spin box of two decimals for a score, a maximum or a weight.
QDoubleSpinBox *makeMarkSpinBox(QWidget *parent, double minimum, double maximum, double value,
                                const QString &suffix = QString());
// "[CBC] EE2 (7 pts) — descriptor": the grade a curriculum gives a score.
QString gradePreview(const QString &curriculumId, double score);
// Saves a mark typed into a dialog; a refusal is told in a warning over the dialog, which the
// caller keeps open with what was typed. True when the mark was stored.
bool storeMarkFromDialog(QDialog *dialog, const AssessmentRecord &mark);
// What the teacher chose for a new mark: store it, open the mark already recorded to change it,
// or store nothing.
struct SettledMark {
    enum Choice { StoreNew, EditRecorded, StoreNothing };
    Choice choice = StoreNothing;
    // The latest mark already recorded, for EditRecorded.
    AssessmentRecord recorded;
};
// A new mark whose learner already has one in that subject, term and year, of any exam type:
// says so and asks. No answer writes over the recorded mark: Enter ("Edit Recorded Mark") opens
// the latest of them (of the new mark's exam type, when it has one) with its own score for the
// teacher to change and save. A sitting holds one mark: "Record Another Mark" is offered only
// when every mark recorded is of another exam type than the new one, which the question names,
// and stores it beside them only as the deliberate second button. Escape (Cancel) stores nothing.
// StoreNothing too when the learner's marks could not be read (said so over the dialog).
SettledMark settleRecordedMark(QDialog *dialog, const AssessmentRecord &mark);

// Refills the subject box for the learner now chosen in the learner box: the teacher's own
// subjects first, then the active subjects of the learner's curriculum, then its learning
// areas, each name once. A text already in the box stays chosen; editing marks the mark whose
// subject is offered when nothing was chosen yet.
void fillSubjectChoices(QComboBox *learnerBox, const QHash<int, QString> &curricula, QComboBox *subjectBox,
                        const TeacherScope &scope, const AssessmentRecord *editing);

// The "subjectBox" of the mark dialogs: the school's subjects only, none typed, none chosen yet.
QComboBox *makeSubjectBox(QWidget *parent);
// Whether a subject is chosen in the box; when none is, "No Subject Chosen" over the dialog.
bool checkSubjectChosen(QComboBox *subjectBox, QWidget *dialog);

// "8" for whole points, else six significant digits ("3.7").
QString pointsInGeneralForm(double points);

// The marks of up to three papers combined under a weighting preset.
struct PaperMark {
    double score = 0.0;
    double maximum = 1.0;
    double weight = 0.0;
};
struct WeightedScore {
    double finalScore = 0.0;
    QString breakdown;
};
enum WeightingPreset {
    KcseThreePaperScience = 0,
    CbcSchoolBasedSplit = 1,
    KcseTwoPaper = 2,
    CustomWeights = 3
};
WeightedScore combinePaperMarks(int preset, const PaperMark &first, const PaperMark &second,
                                const PaperMark &third, bool thirdShown);
// The score as it is stored: tenths, halves away from zero.
double roundedToTenth(double score);

// The four colour bands of a score on the class broadsheet.
struct ScoreBand {
    QColor background;
    QColor text;
};
ScoreBand scoreBandFor(double score);

// A teacher's export keeps only the lines of learners in the teacher's scope. The lines of the
// return follow the rows of the class results one for one after the header; a return that does
// not line up with them keeps its header only.
QString sbaReturnForScope(const QString &returnText, const QList<ClassResultRow> &rows,
                          const TeacherScope &scope);

} // namespace quellora
