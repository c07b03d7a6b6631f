/*
 * Gathers CSV rows of learners in one editable text box, filled by typing, pasting or reading a
 * chosen file. Nothing is parsed or stored here: the import button only checks that the box isn't
 * blank and accepts, and the caller then takes the rows through csvText(). Choosing a file
 * replaces the box's text, so whatever stands there at the end, edits included, is what gets
 * imported. Saving the template is a separate path that leaves the box alone.
 */
#include "ui/pages/students/StudentImportDialog.h"

#include "core/database/DatabaseManager.h"
#include "core/util/Csv.h"
#include "core/util/Files.h"
#include "ui/pages/students/LearnerFiles.h"
#include "ui/widgets/FormDiscard.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quellora {

namespace {

// Shared by the placeholder and the template so that both show the same eleven columns. It has no
// line end, so each use begins its rows with "\n". The intro label spells the columns out again
// and must be changed along with it. The export in learnerListCsv has a header of its own, with
// FeeBalance and without Pathway.
const QLatin1String kTemplateHeader("AdmissionNo,FullName,Gender,DOB,NEMIS_UPI,GradeLevel,Stream,Pathway,"
                                    "BoardingStatus,GuardianName,GuardianPhone");

} // namespace

StudentImportDialog::StudentImportDialog(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("StudentImportDialog"));
    setWindowTitle(QStringLiteral("Bulk Import Students from CSV"));
    fitWindowToScreen(this, 720, 520, 460, 360);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);

    auto *intro = new QLabel(
        QStringLiteral("Import or update learner admission registers from a CSV / Excel CSV file. Supported "
                       "columns: AdmissionNo, FullName, Gender, DOB, NEMIS_UPI, GradeLevel, Stream, Pathway, "
                       "BoardingStatus, GuardianName, GuardianPhone."),
        this);
    intro->setWordWrap(true);
    setStyleInk(intro, "muted");
    intro->setStyleSheet(QStringLiteral("font-size: 12px;"));
    layout->addWidget(intro);

    auto *row = new QHBoxLayout;
    m_choose = new QPushButton(QStringLiteral("Choose CSV File..."), this);
    m_template = new QPushButton(QStringLiteral("Save Sample Template CSV"), this);
    m_template->setProperty("class", QStringLiteral("SecondaryButton"));
    m_status =
        new QLabel(QStringLiteral("No file loaded yet — choose a CSV or paste sample rows below."), this);
    // The status shows a chosen file's path, which is outside text.
    m_status->setTextFormat(Qt::PlainText);
    setStyleInk(m_status, "muted");
    m_status->setStyleSheet(QStringLiteral("font-size: 11px;"));
    row->addWidget(m_choose);
    row->addWidget(m_template);
    row->addWidget(m_status, 1);
    layout->addLayout(row);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("importText"));
    // Placeholder text is not part of toPlainText(), so a box showing only this example still
    // counts as empty in onImport.
    m_text->setPlaceholderText(kTemplateHeader +
                               QStringLiteral("\nADM-2026-101,Achieng Wanjiru Otieno,Female,"
                                              "2011-04-12,UPI-99881,Grade 10,East,STEM (Science, "
                                              "Technology, Engineering & Mathematics),Boarding,"
                                              "Grace Akinyi Otieno,+254712345678"));
    // The stretch gives the box the spare height when the window grows.
    layout->addWidget(m_text, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    m_import = buttons->button(QDialogButtonBox::Save);
    m_import->setText(QStringLiteral("Import Students Now"));
    layout->addWidget(buttons);

    connect(m_choose, &QPushButton::clicked, this, &StudentImportDialog::onChooseFile);
    connect(m_template, &QPushButton::clicked, this, &StudentImportDialog::onSaveTemplate);
    // The Save button emits accepted, which goes to onImport and not straight to accept(), so the
    // blank check runs before the dialog can close.
    connect(buttons, &QDialogButtonBox::accepted, this, &StudentImportDialog::onImport);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    askBeforeDiscarding(this);
}

// Taken from the box and not from the chosen file, so corrections made after loading are included.
// Line ends come back as "\n" whatever the file used.
QString StudentImportDialog::csvText() const {
    return m_text->toPlainText();
}

QByteArray StudentImportDialog::templateCsv() {
    // The first row's pathway is quoted because it holds two commas: bare, it would split into
    // three fields and give the row 13 instead of the header's 11, pushing the boarding status and
    // guardian out of their columns. The second row's pathway has no comma and needs no quotes.
    return (kTemplateHeader +
            QStringLiteral(
                "\nADM-2026-101,Achieng Wanjiru Otieno,Female,2011-05-14,NEM-2026-011,Grade 10,East,"
                "\"STEM (Science, Technology, Engineering & Mathematics)\",Boarding,Grace Akinyi "
                "Otieno,+254712345678\n"
                "ADM-2026-102,Brian Kiprono Mutai,Male,2012-08-20,NEM-2026-012,Grade 8,North,General "
                "CBC (PP1 - Grade 9),Day Scholar,Joseph Kiprotich Mutai,+254723456789\n"))
        .toUtf8();
}

void StudentImportDialog::onChooseFile() {
    const QString path =
        Prompts::instance()->openFileName(this, QStringLiteral("Select Student Admission CSV"), QString(),
                                          QStringLiteral("CSV / Text Files (*.csv *.txt)"));
    // A cancelled file choice comes back as an empty path and leaves the box and status as they
    // were.
    if (path.isEmpty()) return;
    QString text;
    QString reason;
    // Only a successful read touches the box and the status, so after a failure the rows already
    // there can still be imported.
    switch (readImportFile(path, &text, &reason)) {
    case ImportFileRead::Read:
        // This replaces all rows in the box and clears its undo history, so earlier text can't be
        // brought back with undo.
        m_text->setPlainText(text);
        m_status->setText(path);
        return;
    case ImportFileRead::TooLarge:
        // Anything larger would be refused by the import anyway, after freezing the text box.
        Prompts::instance()->warning(
            this, QStringLiteral("Read Failed"),
            // One pass, so a "%2" in the file's own name stays as it is.
            QStringLiteral("%1 is larger than %2 MB. Split it into smaller files and import them one by one.")
                .arg(path, QString::number(kCsvImportMaxChars / (1024 * 1024))));
        return;
    case ImportFileRead::NotRegular:
        Prompts::instance()->warning(this, QStringLiteral("Read Failed"),
                                     QStringLiteral("%1 is not a regular file.").arg(path));
        return;
    // Both cases show the reason that readImportFile filled in, while the two above word their own
    // message.
    case ImportFileRead::Undecodable:
    case ImportFileRead::Failed:
        Prompts::instance()->warning(this, QStringLiteral("Read Failed"), reason);
        return;
    }
}

void StudentImportDialog::onSaveTemplate() {
    const QString path = Prompts::instance()->saveFileName(
        this, QStringLiteral("Save Sample Student CSV Template"),
        QStringLiteral("quellora_students_import_template.csv"), QStringLiteral("CSV Files (*.csv)"));
    if (path.isEmpty()) return;
    QString error;
    // The error already names the path and the cause, so it is shown unchanged; returning here
    // keeps the success message from following a failed write.
    if (!writeLearnerFile(path, templateCsv(), &error)) {
        Prompts::instance()->warning(this, QStringLiteral("Template Not Saved"), error);
        return;
    }
    Prompts::instance()->information(this, QStringLiteral("Template Saved"),
                                     QStringLiteral("Template saved to:\n%1").arg(path));
}

void StudentImportDialog::onImport() {
    // Trimming serves the test only: spaces and blank lines alone are refused, while a lone header
    // line passes.
    if (csvText().trimmed().isEmpty()) {
        Prompts::instance()->warning(this, QStringLiteral("Empty CSV"),
                                     QStringLiteral("Load or paste CSV student rows before importing."));
        return;
    }
    // The text stays in the box after closing, so the caller can read csvText() for as long as the
    // dialog object exists.
    accept();
}

} // namespace quellora
