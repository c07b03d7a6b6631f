/*
 * Edits one exam question in a modal form and derives its answer space from its marks. The form is
 * filled from the caller's question, its OK handler checks and gathers the fields into a separate
 * copy, and the caller's question is overwritten after a successful OK, so a cancelled form leaves
 * it untouched.
 */
#include "ui/pages/exams/ExamQuestionEditor.h"

#include "ui/widgets/FormGuards.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RecordTables.h"

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

namespace quellora {

namespace {

constexpr int kFewestAnswerLines = 2;
constexpr int kMostAnswerLines = 5;
constexpr int kFewestMarks = 1;
constexpr int kMostMarks = 30;
constexpr int kMarksWhenUnset = 4;

QComboBox *makeFixedChoice(const char *name, const QStringList &items, const QString &current,
                           QWidget *parent) {
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    // A stored text that is none of the items leaves the first one chosen.
    if (!current.isEmpty()) box->setCurrentText(current);
    return box;
}

QPlainTextEdit *makeTextField(const char *name, const QString &text, int minimumHeight, QWidget *parent) {
    auto *field = new QPlainTextEdit(text, parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setMinimumHeight(minimumHeight);
    return field;
}

} // namespace

// The division drops the remainder before the bounds apply: 1 mark gives 1 and is raised to 2, 7
// marks give 3 + 1 = 4, and from 8 marks up the answer stays at 5.
int answerLinesForMarks(int marks) {
    return qBound(kFewestAnswerLines, marks / 2 + 1, kMostAnswerLines);
}

bool editExamQuestion(QWidget *parent, const QString &title, ExamQuestion &question) {
    const FormDialog form = makeFormDialog(parent, title, 560, 460, 380, 320);
    QWidget *dialog = form.dialog;
    QComboBox *section =
        makeFixedChoice("questionSection",
                        {QStringLiteral("SECTION A: STRUCTURED COMPETENCY QUESTIONS"),
                         QStringLiteral("SECTION B: EXTENDED APPLICATION & PRACTICAL TASKS")},
                        question.section, dialog);
    auto *strand = new QLineEdit(question.strandTopic, dialog);
    strand->setObjectName(QStringLiteral("questionStrand"));
    QComboBox *level =
        makeFixedChoice("questionLevel",
                        {QStringLiteral("Knowledge & Recall"), QStringLiteral("Application & Analysis"),
                         QStringLiteral("Critical Thinking & Design")},
                        question.competencyLevel, dialog);
    QPlainTextEdit *text = makeTextField("questionText", question.questionText, 110, dialog);
    auto *marks = new CheckedSpinBox(dialog);
    marks->setObjectName(QStringLiteral("questionMarks"));
    marks->setRange(kFewestMarks, kMostMarks);
    // A new question arrives with its marks unset, and anything below 1 opens the form at 4 rather
    // than at the lowest mark.
    marks->setValue(question.marks < kFewestMarks ? kMarksWhenUnset : question.marks);
    QPlainTextEdit *scheme = makeTextField("questionScheme", question.markingScheme, 90, dialog);

    form.form->addRow(QStringLiteral("Section:"), section);
    form.form->addRow(QStringLiteral("Strand / topic:"), strand);
    form.form->addRow(QStringLiteral("Competency level:"), level);
    form.form->addRow(QStringLiteral("Question:"), text);
    form.form->addRow(QStringLiteral("Marks:"), marks);
    form.form->addRow(QStringLiteral("Marking scheme:"), scheme);
    addOkCancel(form);

    // Starts as a full copy so that what the form does not show, such as questionNo, survives the
    // assignment back to question.
    ExamQuestion edited = question;
    const bool saved = runFormDialog(form, [&] {
        // Trimmed before the test, so a question of spaces and line breaks alone counts as empty.
        // The refusal comes before edited is touched.
        const QString questionText = text->toPlainText().trimmed();
        if (questionText.isEmpty()) {
            Prompts::instance()->warning(form.dialog, QStringLiteral("Question Required"),
                                         QStringLiteral("Type the question before pressing OK."));
            return false;
        }
        edited.section = section->currentText();
        edited.strandTopic = strand->text();
        edited.competencyLevel = level->currentText();
        edited.questionText = questionText;
        edited.marks = marks->value();
        // Recomputed from the marks at each accepted OK, so an answer space the question had
        // before is replaced even when its marks stay the same.
        edited.answerLines = answerLinesForMarks(edited.marks);
        edited.markingScheme = scheme->toPlainText().trimmed();
        return true;
    });
    if (saved) question = edited;
    return saved;
}

} // namespace quellora
