// Marks in and out as CSV: the import dialog with its wide-layout template, and the
// school-based assessment return of the grade and term the page is filtered on.

#include "core/database/DatabaseManager.h"
#include "core/database/SettingsStore.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/Csv.h"
#include "core/util/Files.h"
#include "ui/pages/assessments/AssessmentTools.h"
#include "ui/pages/assessments/AssessmentsPage.h"
#include "ui/widgets/FormDiscard.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/ImportNotes.h"
#include "ui/widgets/LongWorkRunner.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <optional>

namespace quellora {

namespace {

// Loads a chosen marksheet into the text box; the box is left as it was when reading fails.
void loadMarksheetFile(QDialog *dialog, QPlainTextEdit *text, QLabel *hint) {
    const QString path =
        Prompts::instance()->openFileName(dialog, QStringLiteral("Open Marksheet CSV"), QString(),
                                          QStringLiteral("CSV / Text Files (*.csv *.txt)"));
    if (path.isEmpty()) return;
    QString content;
    QString reason;
    switch (readImportFile(path, &content, &reason)) {
    case ImportFileRead::Read:
        text->setPlainText(content);
        hint->setText(path);
        return;
    case ImportFileRead::TooLarge:
        reason = QStringLiteral("The file is larger than %1 MB.").arg(kCsvImportMaxChars / (1024 * 1024));
        break;
    case ImportFileRead::NotRegular:
        reason = QStringLiteral("%1 is not a regular file.").arg(path);
        break;
    case ImportFileRead::Undecodable:
    case ImportFileRead::Failed:
        break;
    }
    Prompts::instance()->warning(dialog, QStringLiteral("Read Failed"), reason);
}

// A header cell as a spreadsheet writes it: quoted only when it holds a separator or a quote.
QString headerCell(const QString &name) {
    static const QRegularExpression needsQuotes(QStringLiteral("[,\"\\r\\n]"));
    return name.contains(needsQuotes) ? csvQuote(name) : name;
}

// The wide layout's header with the school's own subjects, as a sheet laid out by it imports.
QString broadsheetHeader(const QStringList &subjects) {
    QStringList cells{QStringLiteral("AdmissionNo"), QStringLiteral("FullName")};
    for (const QString &subject : subjects)
        cells << headerCell(subject);
    return cells.join(QLatin1Char(','));
}

// Every active learner the user reaches in the grade chosen (empty: every grade) under the
// school's subjects, their cells empty: a template that names real learners and gives none of them
// a mark, and leaves none of the class out. Nothing when the subjects or the learners could not be
// read, with the desk told why.
std::optional<QByteArray> broadsheetTemplate(QWidget *parent, const QString &grade) {
    DatabaseManager *dbm = DatabaseManager::instance();
    const Fetched<QStringList> subjects = dbm->fetchActiveSubjectNames(QString());
    if (unreadWarned(parent, subjects, QStringLiteral("school's subjects"))) return std::nullopt;
    const Fetched<QList<StudentRecord>> read =
        dbm->fetchStudentsForUser(dbm->currentUser(), QString(), grade, QString(), QStringLiteral("Active"));
    if (unreadWarned(parent, read, QStringLiteral("learner register"))) return std::nullopt;
    QString text = broadsheetHeader(subjects.value()) + QLatin1Char('\n');
    const QString emptyCells(subjects.value().size(), QLatin1Char(','));
    for (const StudentRecord &learner : read.value())
        text += QStringLiteral("%1,%2%3\n")
                    .arg(csvQuote(learner.admission_no, CsvCells::ForSpreadsheets),
                         csvQuote(learner.full_name, CsvCells::ForSpreadsheets), emptyCells);
    return text.toUtf8();
}

void saveBroadsheetTemplate(QDialog *dialog, const QString &grade) {
    const QString path = Prompts::instance()->saveFileName(
        dialog, QStringLiteral("Save Broadsheet Import Template"),
        QStringLiteral("quellora_broadsheet_template.csv"), QStringLiteral("CSV Files (*.csv)"));
    if (path.isEmpty()) return;
    const std::optional<QByteArray> content = broadsheetTemplate(dialog, grade);
    if (!content) return;
    QString error;
    if (!writeFileAtomically(path, *content, &error)) {
        Prompts::instance()->warning(dialog, QStringLiteral("Export Failed"),
                                     QStringLiteral("Could not write to file: %1").arg(error));
        return;
    }
    Prompts::instance()->information(dialog, QStringLiteral("Template Saved"), path);
}

// The dialog's examples name the school's own subjects (the first few), so a sheet laid out as
// shown imports; subjects that could not be read are not replaced by subjects of another school.
struct MarksheetExamples {
    QString introSubjects;
    QString wideHeader;
    QString wideRow;
    QString longSubject;
};

MarksheetExamples marksheetExamples() {
    const Fetched<QStringList> read = DatabaseManager::instance()->fetchActiveSubjectNames(QString());
    MarksheetExamples examples;
    if (!read.ok() || read.value().isEmpty()) {
        examples.introSubjects = QStringLiteral("<subject>,<subject>,...");
        examples.wideHeader = QStringLiteral("AdmissionNo,FullName,<subject>,<subject>");
        examples.wideRow = QStringLiteral("ADM-2026-001,Learner Name,82,76");
        examples.longSubject = QStringLiteral("<subject>");
        return examples;
    }
    const QStringList subjects = read.value();
    examples.longSubject = headerCell(subjects.first());
    QStringList intro;
    for (const QString &subject : subjects.mid(0, 3))
        intro << headerCell(subject);
    examples.introSubjects = intro.join(QLatin1Char(',')) + QStringLiteral(",...");
    const QStringList shown = subjects.mid(0, 4);
    examples.wideHeader = broadsheetHeader(shown);
    static const QStringList scores = {QStringLiteral("82"), QStringLiteral("76"), QStringLiteral("79"),
                                       QStringLiteral("84")};
    examples.wideRow =
        QStringLiteral("ADM-2026-001,Learner Name,") + scores.mid(0, shown.size()).join(QLatin1Char(','));
    return examples;
}

} // namespace

void AssessmentsPage::onImportMarksCsv() {
    DatabaseManager *dbm = DatabaseManager::instance();
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("marksImportDialog"));
    dialog.setWindowTitle(QStringLiteral("Bulk Import Marksheet CSV / Broadsheet"));
    fitWindowToScreen(&dialog, 760, 560, 480, 380);
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);

    const MarksheetExamples examples = marksheetExamples();
    auto *intro = new QLabel(
        QStringLiteral(
            "Supports BOTH single-subject long format (AdmissionNo,Subject,Score,Remarks) AND wide "
            "class broadsheet CSVs (AdmissionNo,FullName,%1). Numeric subject columns are "
            "automatically matched and graded using each learner's active curriculum.")
            .arg(examples.introSubjects),
        &dialog);
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    setStyleInk(intro, "muted");
    intro->setStyleSheet(QStringLiteral("font-size: 12px;"));
    layout->addWidget(intro);

    auto *choices = new QHBoxLayout;
    QComboBox *term = makeTermBox(&dialog, currentTermSetting());
    // A year that could not be read leaves the field for the person to fill.
    const Fetched<QString> schoolYear = dbm->readAcademicYearSetting();
    auto *year = new QLineEdit(schoolYear.ok() ? schoolYear.value() : QString(), &dialog);
    year->setObjectName(QStringLiteral("yearEdit"));
    year->setMaximumWidth(90);
    auto *examType = new QComboBox(&dialog);
    examType->setObjectName(QStringLiteral("examTypeBox"));
    examType->setEditable(true);
    examType->addItems({QStringLiteral("End-Term Exam"), QStringLiteral("Mid-Term CAT"),
                        QStringLiteral("Opener Exam"), QStringLiteral("KCSE Trial / Mock"),
                        QStringLiteral("KPSEA / KJSEA School-Based"),
                        QStringLiteral("Summative Assessment")});
    // The marks are filed under the exam type: none is taken for the person's choice.
    startUnchosen(examType, QStringLiteral("Exam Type"));
    choices->addWidget(new QLabel(QStringLiteral("Term:"), &dialog));
    choices->addWidget(term);
    choices->addWidget(new QLabel(QStringLiteral("Year:"), &dialog));
    choices->addWidget(year);
    choices->addWidget(new QLabel(QStringLiteral("Exam Type:"), &dialog));
    choices->addWidget(examType, 1);
    layout->addLayout(choices);

    auto *fileRow = new QHBoxLayout;
    auto *choose = new QPushButton(QStringLiteral("Choose Marksheet CSV..."), &dialog);
    choose->setObjectName(QStringLiteral("chooseFileButton"));
    auto *saveTemplate = new QPushButton(QStringLiteral("Save Broadsheet Template"), &dialog);
    saveTemplate->setObjectName(QStringLiteral("saveTemplateButton"));
    saveTemplate->setProperty("class", QStringLiteral("SecondaryButton"));
    auto *hint = new QLabel(QStringLiteral("Load a CSV file or paste marksheet rows below:"), &dialog);
    hint->setObjectName(QStringLiteral("fileHint"));
    hint->setTextFormat(Qt::PlainText);
    setStyleInk(hint, "muted");
    hint->setStyleSheet(QStringLiteral("font-size: 11px;"));
    fileRow->addWidget(choose);
    fileRow->addWidget(saveTemplate);
    fileRow->addWidget(hint, 1);
    layout->addLayout(fileRow);

    auto *text = new QPlainTextEdit(&dialog);
    text->setObjectName(QStringLiteral("marksheetText"));
    text->setPlaceholderText(QStringLiteral("Wide Broadsheet Example:\n%1\n%2\n\nLong Format Example:\n"
                                            "AdmissionNo,Subject,Score,Remarks\n"
                                            "ADM-2026-001,%3,82,Strong analytical work")
                                 .arg(examples.wideHeader, examples.wideRow, examples.longSubject));
    layout->addWidget(text, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Save)->setText(QStringLiteral("Import Marks Now"));
    layout->addWidget(buttons);

    connect(choose, &QPushButton::clicked, &dialog,
            [&dialog, text, hint] { loadMarksheetFile(&dialog, text, hint); });
    // The template is of the grade the page is filtered on, as the page's other sheets are.
    const QString grade = m_gradeFilter->currentIndex() > 0 ? m_gradeFilter->currentText() : QString();
    connect(saveTemplate, &QPushButton::clicked, &dialog,
            [&dialog, grade] { saveBroadsheetTemplate(&dialog, grade); });
    // An empty box is refused while the dialog is still open, so the chosen term and year stay.
    connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog, text] {
        if (!checkChoicesMade(&dialog)) return;
        if (text->toPlainText().trimmed().isEmpty()) {
            Prompts::instance()->warning(&dialog, QStringLiteral("Empty CSV"),
                                         QStringLiteral("Load or paste marksheet rows first."));
            return;
        }
        dialog.accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    askBeforeDiscarding(&dialog);

    if (Prompts::instance()->exec(&dialog) != QDialog::Accepted) return;
    const QString csv = text->toPlainText();
    if (csv.trimmed().isEmpty()) return;
    const CsvImportResult result = dbm->importAssessmentsCsv(
        csv, term->currentText(), year->text().trimmed(), examType->currentText().trimmed(),
        Prompts::instance()->progress(this, QStringLiteral("Importing Marks"),
                                      QStringLiteral("Importing marks...")));
    refreshTable();
    QString counts = QStringLiteral("Marks Imported / Updated: %1 / %2\nSkipped Entries: %3")
                         .arg(result.imported)
                         .arg(result.updated)
                         .arg(result.skipped);
    // Marks an earlier version filed twice, now one each: the head is told how many went.
    if (result.merged > 0) counts += QStringLiteral("\nDoubled Marks Merged: %1").arg(result.merged);
    showImportResult(this, QStringLiteral("Marksheet Import Complete"), counts, result.messages);
}

void AssessmentsPage::onExportKnecCbaFile() {
    DatabaseManager *dbm = DatabaseManager::instance();
    const QString grade = m_gradeFilter->currentText();
    const QString term = m_termFilter->currentText();
    // The return is named and filed under the period: never one the settings did not give.
    const Fetched<SchoolPeriod> period = dbm->settings().readPeriod();
    if (!period.ok()) {
        Prompts::instance()->warning(this, QStringLiteral("Export Marksheet"), period.why());
        return;
    }
    const QString &currentTerm = period.value().term;
    const QString &year = period.value().year;
    const bool allGrades = grade == QLatin1String("All Grades");
    const bool allTerms = term == QLatin1String("All Terms");

    QString gradePart = QStringLiteral("AllGrades");
    if (!allGrades) {
        gradePart = grade;
        gradePart.remove(QLatin1Char(' ')).remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    }
    QString termPart = allTerms ? currentTerm.simplified() : term;
    termPart.remove(QLatin1Char(' '));
    const QString path = Prompts::instance()->saveFileName(
        this, QStringLiteral("Export Assessment Marksheet CSV"),
        QStringLiteral("Marksheet_%1_%2_%3.csv").arg(gradePart, termPart, year),
        QStringLiteral("CSV Files (*.csv)"));
    if (path.isEmpty()) return;

    const QString gradeArgument = allGrades ? QString() : grade;
    const QString termArgument = allTerms ? currentTerm : term;
    // The marks of a grade, or of every grade, are read on a worker of their own while the window
    // goes on answering, for the user and session that asked; a read cancelled, or outlived by
    // that session, writes nothing.
    const UserRecord user = dbm->currentUser();
    std::optional<Fetched<QString>> exported;
    std::optional<Fetched<TeacherScope>> scopeRead;
    std::optional<Fetched<ClassResults>> results;
    const bool read = readShowingProgress(
        this, QStringLiteral("Export Marksheet"), QStringLiteral("Reading the marks\u2026"), [&] {
            DatabaseManager *worker = DatabaseManager::instance();
            exported = worker->exportSbaCsv(gradeArgument, termArgument, year, QString());
            if (!exported->ok()) return;
            scopeRead = worker->resolveTeacherScope(user);
            if (scopeRead->ok() && scopeRead->value().restricted)
                results = worker->buildClassResults(gradeArgument, QString(), termArgument, year.trimmed(),
                                                    QString(), QString());
        });
    if (!read || !exported) return;
    // Results that could not be read write no return of nobody.
    if (unreadWarned(this, *exported, QStringLiteral("class results"))) return;
    QString csv = exported->value();
    if (!scopeRead || unreadWarned(this, *scopeRead, QStringLiteral("teacher's classes"))) return;
    const TeacherScope &scope = scopeRead->value();
    if (scope.restricted) {
        if (!results || unreadWarned(this, *results, QStringLiteral("class results"))) return;
        csv = sbaReturnForScope(csv, results->value().rows, scope);
    }

    QString error;
    if (!writeFileAtomically(path, QByteArrayLiteral("\xEF\xBB\xBF") + csv.toUtf8(), &error)) {
        Prompts::instance()->warning(this, QStringLiteral("Export Failed"),
                                     QStringLiteral("Could not write to file: %1").arg(error));
        return;
    }
    Prompts::instance()->information(
        this, QStringLiteral("Marksheet Exported"),
        QStringLiteral("Assessment marksheet CSV exported successfully to:\n%1").arg(path));
}

} // namespace quellora
