// The fourth tab of the welfare page: the discipline register with the parent summons letter,
// and the hand-over of original examination and leaving certificates.

#include "ui/pages/welfare/DisciplineTab.h"

#include "core/database/DatabaseManager.h"
#include "core/database/SettingsStore.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/Clock.h"
#include "core/welfare/WelfareRecords.h"
#include "documents/welfare/SummonsLetter.h"
#include "ui/pages/welfare/WelfareTabKit.h"
#include "ui/previews/DocumentPreview.h"
#include "ui/widgets/ChosenRow.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/LearnerChoiceBox.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RecordTables.h"
#include "ui/widgets/RegisterFilters.h"
#include "ui/widgets/RegisterPager.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quellora {

using namespace welfare;

namespace {

// A page holds this many cases; a school's years of cases are read a page at a time.
constexpr int kCasesPerPage = 100;

// What the case read is named by when it fails.
const QString kCases = QStringLiteral("discipline register");

// The columns of the case table by number, from CaseDate as 0 to CaseStatus as 7. The order has to
// match the headings in the constructor and the cells refreshTab appends: column 5 is inked as the
// severity and 7 as the status, so a column added in one place only would colour the wrong cells.
enum CaseColumn {
    CaseDate,
    CaseAdmission,
    CaseLearner,
    CaseGrade,
    CaseSummary,
    CaseSeverity,
    CaseAction,
    CaseStatus
};

} // namespace

// Builds both panes and wires the buttons; refreshTab fills the tables. The filter box is filled
// before its signal is connected, and the pager is made later still. Adding the first item changes
// the box's text, so with the connection made earlier the filter's lambda would run while m_pager
// is null.
DisciplineTab::DisciplineTab(QWidget *parent) : PageTab(parent) {
    QVBoxLayout *layout = makeTabColumn(this);
    m_summary = makeTabSummary("amber", QStringLiteral("disciplineSummary"), this);
    layout->addWidget(m_summary);
    m_unread = new UnreadNotice(QStringLiteral("disciplineUnread"), this);
    layout->addWidget(m_unread);

    // Stacked at every width: the page's resize rule leaves it alone.
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("disciplineSplitter"));
    m_splitter->setChildrenCollapsible(false);

    auto *upper = new QWidget(m_splitter);
    auto *upperColumn = new QVBoxLayout(upper);
    upperColumn->setContentsMargins(0, 0, 0, 0);
    QPushButton *log = mainButton(QStringLiteral("+ Log Discipline / Conduct Case"), upper);
    QPushButton *update = sideButton(QStringLiteral("Resolve / Update Status"), upper);
    QPushButton *summons = sideButton(QStringLiteral("Print Parent Summons / Letter"), upper);
    m_caseFilter = makeFormCombo(QStringLiteral("caseFilter"), upper);
    m_caseFilter->addItem(QStringLiteral("All Cases"));
    // The statuses follow the All Cases entry, which is added first and so is the one chosen at
    // the start. The same list fills the box in onUpdateDisciplineStatus, so a status that can be
    // set there can also be filtered by.
    m_caseFilter->addItems(disciplineCaseStatuses());
    markRegisterFilter(m_caseFilter);
    connect(log, &QPushButton::clicked, this, &DisciplineTab::onLogDisciplineCase);
    connect(update, &QPushButton::clicked, this, &DisciplineTab::onUpdateDisciplineStatus);
    connect(summons, &QPushButton::clicked, this, &DisciplineTab::onPrintDisciplineSummons);
    // Another filter starts on its first page.
    connect(m_caseFilter, &QComboBox::currentTextChanged, this, [this] {
        // Must come before the refresh, which reads at the pager's offset: coming from the third
        // page of all cases (offset 200), a filter with 30 cases would otherwise be read past its
        // end first.
        m_pager->rewind();
        refresh();
    });
    upperColumn->addWidget(makeFlowContainer({log, update, summons, m_caseFilter}, upper, 8, 8));
    m_caseTable = makeRecordTableWidget({QStringLiteral("Date"),
                                         {QStringLiteral("Adm No"), ColumnFit::Code},
                                         {QStringLiteral("Learner"), ColumnFit::Name},
                                         QStringLiteral("Grade"),
                                         {QStringLiteral("Category & Summary"), ColumnFit::Text},
                                         QStringLiteral("Severity"),
                                         {QStringLiteral("Action Taken"), ColumnFit::Text},
                                         QStringLiteral("Status")},
                                        CaseSummary, upper);
    m_caseTable->setObjectName(QStringLiteral("caseTable"));
    upperColumn->addWidget(m_caseTable, 1);
    m_pager = new RegisterPager({kCasesPerPage}, kCasesPerPage, upper);
    m_pager->setObjectName(QStringLiteral("casePager"));
    connect(m_pager, &RegisterPager::pageChanged, this, &DisciplineTab::refresh);
    upperColumn->addWidget(m_pager);

    auto *lower = new QWidget(m_splitter);
    auto *lowerColumn = new QVBoxLayout(lower);
    lowerColumn->setContentsMargins(0, 0, 0, 0);
    auto *headingRow = new QHBoxLayout;
    headingRow->addWidget(
        makePaneHeading(
            QStringLiteral("Alumni Registry & Original KNEC Certificate Collection (KCSE / KJSEA / "
                           "KPSEA / Leaving)"),
            lower),
        1);
    QPushButton *handover = sideButton(QStringLiteral("+ Record Certificate Handover"), lower);
    connect(handover, &QPushButton::clicked, this, &DisciplineTab::onLogCertificateCollection);
    headingRow->addWidget(handover);
    lowerColumn->addLayout(headingRow);
    m_certificateTable = makeRecordTableWidget({QStringLiteral("Collection Date"),
                                                {QStringLiteral("Adm No"), ColumnFit::Code},
                                                {QStringLiteral("Candidate Name"), ColumnFit::Name},
                                                QStringLiteral("Grade"),
                                                QStringLiteral("Certificate Type"),
                                                {QStringLiteral("Cert Serial No"), ColumnFit::Code},
                                                {QStringLiteral("Collected By & ID No"), ColumnFit::Name},
                                                {QStringLiteral("Issued By"), ColumnFit::Name}},
                                               2, lower);
    m_certificateTable->setObjectName(QStringLiteral("certificateTable"));
    lowerColumn->addWidget(m_certificateTable, 1);

    m_splitter->addWidget(upper);
    m_splitter->addWidget(lower);
    m_splitter->setStretchFactor(0, 5);
    m_splitter->setStretchFactor(1, 5);
    layout->addWidget(m_splitter, 1);
}

// Reads one page of cases for the chosen filter and the certificate register, notes failures,
// fills both tables and writes the summary last. The cases are kept in m_cases because the update
// and summons actions find their record there by row number; the certificates are needed only
// until this method returns. When one register fails, the other still shows its rows.
void DisciplineTab::refreshTab() {
    DatabaseManager *dbm = DatabaseManager::instance();
    const QString filter = m_caseFilter->currentText();
    // All Cases is a label of the box and not a status, so it is turned into an empty text for the
    // read. The text compared here must stay the same as the item added in the constructor, or the
    // label would be sent as a status.
    const QString status = filter == QLatin1String("All Cases") ? QString() : filter;
    // Asks the pager for its offset at the time of the call, so the repeat read follows a pager
    // that has moved. With 101 cases under a filter and the second page shown (offset 100), a case
    // that leaves the filter makes it 100, and the second read starts at offset 0.
    const auto readPage = [&] {
        return dbm->fetchDisciplineCasePage(status, {m_pager->offset(), m_pager->pageSize()});
    };
    m_cases = readPage();
    // The register got shorter than the page shown: the last page is read instead.
    if (m_cases.ok() && m_pager->setTotal(m_cases.value().total)) m_cases = readPage();
    const Fetched<QList<CertificateCollectionRecord>> certificates = dbm->fetchCertificateCollections(0);
    m_unread->note(kCases, m_cases);
    m_unread->note(QStringLiteral("certificate register"), certificates);
    // A register that could not be read shows no rows and no pages; the notice names it.
    m_pager->setVisible(m_cases.ok());

    // One row of cells for each record, in the order read, which lets a row number of the table
    // serve as an index into m_cases. Category and description share a cell through one arg call,
    // which replaces both markers in a single pass, so a percent sign and digit in the texts are
    // kept as written.
    QList<QStringList> caseRows;
    if (m_cases.ok())
        for (const DisciplineCaseRecord &record : m_cases.value().rows)
            caseRows.append({record.incident_date, record.admission_no, record.student_name,
                             record.grade_level,
                             QStringLiteral("%1 — %2").arg(record.category, record.description),
                             record.severity, record.action_taken, record.status});
    // Colours cells that must already be in place. After a failed read caseRows is empty, so the
    // loop does not reach m_cases.value(). The lambda refers to the local caseRows and has to run
    // before refreshTab returns.
    fillRecordTable(m_caseTable, caseRows, [this, &caseRows] {
        for (int row = 0; row < caseRows.size(); ++row) {
            const DisciplineCaseRecord &record = m_cases.value().rows.at(row);
            // Minor and Moderate get no ink here. A Major case that is still Open shows an alert
            // severity and a pending status, since any status but the exact text Resolved is inked
            // as pending.
            if (record.severity == QLatin1String("Critical") || record.severity == QLatin1String("Major"))
                inkCell(m_caseTable, row, CaseSeverity, "record-alert");
            inkCell(m_caseTable, row, CaseStatus,
                    record.status == QLatin1String("Resolved") ? "record-ok" : "record-pending");
        }
    });

    QList<QStringList> certificateRows;
    if (certificates.ok())
        for (const CertificateCollectionRecord &handover : certificates.value())
            certificateRows.append(
                {handover.collection_date, handover.admission_no, handover.student_name, handover.grade_level,
                 handover.cert_type, handover.cert_serial_no,
                 QStringLiteral("%1 (ID: %2)").arg(handover.collected_by, handover.collector_id_no),
                 handover.issued_by});
    fillRecordTable(m_certificateTable, certificateRows);

    // A register that could not be read is no school without cases: no figure is shown for it.
    if (!summaryShown(m_summary, m_unread)) return;
    // The case figures come with the page read, not from counting rows: 130 cases with 12 active
    // show as 130 (12 Active/Pending), though the table holds 100 rows at most. The total is the
    // one the pager got, so it goes with the chosen filter. value() is used without asking ok(),
    // which relies on the check above.
    m_summary->setText(joinSummary(
        {QStringLiteral("Discipline Cases Displayed: %1 (%2 Active/Pending)")
             .arg(QString::number(m_cases.value().total), QString::number(m_cases.value().active)),
         QStringLiteral("Collected KNEC / Leaving Certificates Logged: %1")
             .arg(certificates.value().size())}));
}

// Collects a new case and records it. Without learners to offer, learnersForForm returns nothing
// and no form opens. The tables are read again only when runFormDialog reports a save, and the
// filter in force still applies, so a case just saved need not be among the rows shown.
void DisciplineTab::onLogDisciplineCase() {
    DatabaseManager *dbm = DatabaseManager::instance();
    const std::optional<OfferedLearners> offered =
        learnersForForm(this, QStringLiteral("Enroll learners before logging discipline cases."));
    if (!offered) return;
    const OfferedLearners &learners = *offered;

    const FormDialog form =
        makeFormDialog(this, QStringLiteral("Log Student Discipline / Conduct Case"), 540, 440, 400, 340);
    LearnerChoiceBox *learnerBox = makeLearnerChoice(
        learners,
        [](const StudentRecord &learner) {
            return QStringLiteral(" (%1) — %2").arg(learner.admission_no, learner.grade_level);
        },
        form.dialog);
    QComboBox *category = makeFormCombo(QStringLiteral("categoryBox"), form.dialog);
    category->addItems({QStringLiteral("Conduct & Behavior"), QStringLiteral("Absenteeism / Truancy"),
                        QStringLiteral("Academic Dishonesty"), QStringLiteral("Property Damage"),
                        QStringLiteral("Peer Conflict")});
    QComboBox *severity = makeFormCombo(QStringLiteral("severityBox"), form.dialog);
    severity->addItems({QStringLiteral("Minor"), QStringLiteral("Moderate"), QStringLiteral("Major"),
                        QStringLiteral("Critical")});
    startUnchosen(severity, QStringLiteral("Severity"));
    QComboBox *action = makeFormCombo(QStringLiteral("actionBox"), form.dialog);
    action->setEditable(true);
    action->addItems({QStringLiteral("Guidance & Counseling Session"),
                      QStringLiteral("Written Warning & Parent Notification"),
                      QStringLiteral("Parent Summons (Disciplinary Committee)"),
                      QStringLiteral("Two-Week Suspension (BOM Review)"),
                      QStringLiteral("Restitution / Property Repair")});
    auto *details = new QPlainTextEdit(form.dialog);
    details->setObjectName(QStringLiteral("detailsEdit"));
    details->setMaximumHeight(80);
    details->setPlaceholderText(QStringLiteral("Incident summary and witness notes..."));
    auto *summoned = new QCheckBox(QStringLiteral("Parent Summons Issued"), form.dialog);
    summoned->setObjectName(QStringLiteral("summonedBox"));
    form.form->addRow(QStringLiteral("Learner:"), learnerBox);
    form.form->addRow(QStringLiteral("Category:"), category);
    form.form->addRow(QStringLiteral("Severity:"), severity);
    form.form->addRow(QStringLiteral("Disciplinary Action:"), action);
    form.form->addRow(QStringLiteral("Incident Details *:"), details);
    form.form->addRow(summoned);
    addSaveCancel(form);
    const bool saved = runFormDialog(form, [&] {
        // Trimmed before the test, so details made of blanks and line breaks alone count as
        // missing, and the same trimmed text is what gets saved. The early return writes nothing.
        const QString description = details->toPlainText().trimmed();
        if (description.isEmpty())
            return sayInvalid(form.dialog, QStringLiteral("Incident summary is required."));
        DisciplineCaseRecord record;
        record.student_id = learnerBox->currentData().toInt();
        record.category = category->currentText();
        record.severity = severity->currentText();
        record.description = description;
        record.action_taken = action->currentText().trimmed();
        record.parent_summoned = summoned->isChecked();
        // A new case starts as Open whatever action was chosen; moving it on is the work of
        // onUpdateDisciplineStatus. The recorder is the user signed in when the case is saved, not
        // a field of the form.
        record.status = QStringLiteral("Open");
        record.recorded_by = dbm->currentUser().fullName;
        return writeOrSay(form.dialog, QStringLiteral("Save Failed"),
                          [&](QString *error) { return dbm->recordDisciplineCase(record, error); });
    });
    if (saved) refreshAfterPosting();
}

// Changes the status and action of the chosen case. unreadWarned comes first because
// m_cases.value() may be asked only after a good read. The table's row number is then an index
// into the page in m_cases, which holds as long as the table keeps the order refreshTab gave it;
// the range test turns away a missing choice and a row beyond that page.
void DisciplineTab::onUpdateDisciplineStatus() {
    if (unreadWarned(this, m_cases, kCases)) return;
    const int row = chosenRow(m_caseTable);
    if (row < 0 || row >= m_cases.value().rows.size()) {
        Prompts::instance()->information(this, QStringLiteral("Select Case"),
                                         QStringLiteral("Select a discipline case row first."));
        return;
    }
    // A copy, not a reference: a refresh while the form is open would replace m_cases and leave a
    // reference dangling.
    const DisciplineCaseRecord record = m_cases.value().rows.at(row);
    const FormDialog form =
        makeFormDialog(this, QStringLiteral("Update Discipline Case Status"), 440, 260, 340, 220);
    auto *learner =
        new QLabel(QStringLiteral("%1 (%2)").arg(record.student_name, record.admission_no), form.dialog);
    learner->setTextFormat(Qt::PlainText);
    QComboBox *status = makeFormCombo(QStringLiteral("statusBox"), form.dialog);
    status->addItems(disciplineCaseStatuses());
    // indexOf gives -1 for a status that is not in the list, and max turns that into 0, the first
    // status, so the box still has a choice. The cast gives max two values of the same type.
    status->setCurrentIndex(std::max(0, int(disciplineCaseStatuses().indexOf(record.status))));
    QLineEdit *action = makeFormLine(QStringLiteral("actionEdit"), QString(), form.dialog);
    // Starts from the stored action, so a change of status alone sends the same action back and
    // does not blank it.
    action->setText(record.action_taken);
    form.form->addRow(QStringLiteral("Learner:"), learner);
    form.form->addRow(QStringLiteral("New Status:"), status);
    form.form->addRow(QStringLiteral("Updated Action / Resolution:"), action);
    addSaveCancel(form);
    const bool saved = runFormDialog(form, [&] {
        return writeOrSay(form.dialog, QStringLiteral("Update Failed"), [&](QString *error) {
            return DatabaseManager::instance()->updateDisciplineStatus(record.id, status->currentText(),
                                                                       action->text().trimmed(), error);
        });
    });
    if (saved) refreshAfterPosting();
}

// Shows the summons letter for the chosen case in a preview. It picks the record as
// onUpdateDisciplineStatus does, reads the school's name and phone, and hands a painting function
// to the preview. This method writes nothing to the register, the case's parent_summoned mark
// included, so no refresh follows.
void DisciplineTab::onPrintDisciplineSummons() {
    if (unreadWarned(this, m_cases, kCases)) return;
    const int row = chosenRow(m_caseTable);
    if (row < 0 || row >= m_cases.value().rows.size()) {
        Prompts::instance()->information(
            this, QStringLiteral("Select Case"),
            QStringLiteral("Select a discipline case to preview a parent summons letter."));
        return;
    }
    const DisciplineCaseRecord record = m_cases.value().rows.at(row);
    DatabaseManager *dbm = DatabaseManager::instance();
    // The letter goes home: never under a name or number the school did not give.
    const Fetched<QString> schoolRead =
        dbm->readSetting(QStringLiteral("school_name"), QStringLiteral("Quellora Academy"));
    const Fetched<QString> phoneRead = dbm->readSetting(QStringLiteral("school_phone"), QString());
    // One failed read of the two is enough to stop, before a preview is opened.
    if (!schoolRead.ok() || !phoneRead.ok()) {
        Prompts::instance()->warning(this, QStringLiteral("Summons Letter"),
                                     unreadSettingText(QStringLiteral("school's name and phone number"),
                                                       QStringLiteral("no letter was made")));
        return;
    }
    const QString school = schoolRead.value();
    const QString phone = phoneRead.value();
    // Taken once, so the pages carry the same date however often they are painted.
    const QDate today = Clock::currentDate();
    const PreviewWindow window{
        .title = QStringLiteral("Official Parent Summons & Conduct Notice — %1").arg(record.student_name),
        .orientation = PageOrientation::Portrait,
        .size = QSize(900, 760),
    };
    // The painting lambda refers to the school, phone, record and date of this method, so it may
    // be called only until the method returns. It passes newPage on, so that the letter can run
    // over several pages.
    runDocumentPreview(
        this, window,
        pagesPrinterPainter([&](QPainter &painter, const QRectF &page, const std::function<bool()> &newPage) {
            paintSummonsLetterPages(painter, page, school, phone, record, today, newPage);
        }));
}

// Records that an original certificate was handed over. Unlike the club form, which passes Active,
// this one gives learnersForForm no status; the label of a learner shows it instead, as in (1042)
// — Grade 9 [Active].
void DisciplineTab::onLogCertificateCollection() {
    DatabaseManager *dbm = DatabaseManager::instance();
    const std::optional<OfferedLearners> offered =
        learnersForForm(this, QStringLiteral("Enroll learners before logging certificate handovers."));
    if (!offered) return;
    const OfferedLearners &learners = *offered;

    const FormDialog form = makeFormDialog(
        this, QStringLiteral("Log Original KNEC / Leaving Certificate Handover"), 520, 380, 400, 300);
    LearnerChoiceBox *learnerBox = makeLearnerChoice(
        learners,
        [](const StudentRecord &learner) {
            return QStringLiteral(" (%1) — %2 [%3]")
                .arg(learner.admission_no, learner.grade_level, learner.status);
        },
        form.dialog);
    QComboBox *type = makeFormCombo(QStringLiteral("certTypeBox"), form.dialog);
    type->addItems({QStringLiteral("KCSE Original Certificate"),
                    QStringLiteral("KJSEA Assessment Certificate"), QStringLiteral("KPSEA Certificate"),
                    QStringLiteral("KCPE Original Certificate"),
                    QStringLiteral("School Leaving Certificate")});
    QLineEdit *serial = makeFormLine(QStringLiteral("serialEdit"),
                                     QStringLiteral("KNEC Certificate Serial Number"), form.dialog);
    QLineEdit *collector =
        makeFormLine(QStringLiteral("collectorEdit"),
                     QStringLiteral("Full Name of Candidate / Parent Collecting"), form.dialog);
    QLineEdit *nationalId = makeFormLine(QStringLiteral("nationalIdEdit"),
                                         QStringLiteral("National ID / Passport Number"), form.dialog);
    form.form->addRow(QStringLiteral("Candidate / Alumnus:"), learnerBox);
    form.form->addRow(QStringLiteral("Certificate Type *:"), type);
    form.form->addRow(QStringLiteral("Cert Serial Number *:"), serial);
    form.form->addRow(QStringLiteral("Collected By *:"), collector);
    form.form->addRow(QStringLiteral("Collector National ID *:"), nationalId);
    addSaveCancel(form);
    const bool saved = runFormDialog(form, [&] {
        // Both texts are trimmed before the test, so blanks alone do not pass, and a refusal
        // returns before a record is built.
        if (serial->text().trimmed().isEmpty() || collector->text().trimmed().isEmpty())
            return sayInvalid(form.dialog,
                              QStringLiteral("Certificate serial number and collector name are required."));
        CertificateCollectionRecord handover;
        handover.student_id = learnerBox->currentData().toInt();
        handover.cert_type = type->currentText();
        handover.cert_serial_no = serial->text().trimmed();
        handover.collected_by = collector->text().trimmed();
        handover.collector_id_no = nationalId->text().trimmed();
        // The form has no date field: the handover is dated with the day it is saved, as an ISO
        // year-month-day text, which sorts in date order. The issuer is likewise the user signed
        // in at that moment.
        handover.collection_date = Clock::currentDate().toString(Qt::ISODate);
        handover.issued_by = dbm->currentUser().fullName;
        return writeOrSay(form.dialog, QStringLiteral("Save Failed"),
                          [&](QString *error) { return dbm->recordCertificateCollection(handover, error); });
    });
    if (saved) refreshAfterPosting();
}

} // namespace quellora
