#include "ui/pages/attendance/GatePassTab.h"

#include "core/database/DatabaseManager.h"
#include "core/database/DeskSessionMark.h"
#include "core/gatepasses/GatePassStore.h"
#include "core/learners/ClassCells.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/Clock.h"
#include "services/messaging/CommunicationGatewayManager.h"
#include "ui/previews/GatePassSlipPreview.h"
#include "ui/widgets/ChosenRow.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/LearnerChoiceBox.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RecordCellDelegate.h"
#include "ui/widgets/RecordTableModel.h"
#include "ui/widgets/RecordTables.h"
#include "ui/widgets/RegisterFilters.h"
#include "ui/widgets/RegisterPager.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/ThemeTokens.h"
#include "ui/widgets/TypedSearch.h"
#include "ui/widgets/UnreadRecords.h"
#include "ui/widgets/WaitGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace quellora {

namespace {

// A page holds this many passes; a school's years of exeats are read a page at a time.
constexpr int kPassesPerPage = 100;
constexpr int kStatusColumn = 10;

const QString kMinuteFormat = QStringLiteral("yyyy-MM-dd HH:mm");

using P = GatePassRecord;

// The status cell's ground and ink, as tokens of the theme.
std::pair<const char *, const char *> statusColours(const QString &status) {
    if (status == QLatin1String("ACTIVE")) return {"pass-active", "pass-active-ink"};
    if (status == QLatin1String("RETURNED")) return {"pass-returned", "pass-returned-ink"};
    return {"pass-other", "pass-other-ink"};
}

QList<RecordColumn<P>> passColumns() {
    const Qt::Alignment centred = Qt::AlignCenter;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const auto text = [](QString P::*field) { return [field](const P &p) { return p.*field; }; };
    return {
        {QStringLiteral("Pass ID"), [](const P &p) { return gatePassNumber(p.id); }, ColumnFit::Code, nullptr,
         centred},
        // Eleven columns leave no room to spare: the learner and who authorized the pass are
        // names, the grade and stream a code. The pass type is one of a few short words and
        // shows whole; the reason gives way as a name does, keeping its first words readable
        // (whole in its tooltip), where cut to a free text's floor it read "Family …".
        {QStringLiteral("Learner Name"), text(&P::student_name), ColumnFit::Name, nullptr, left},
        {QStringLiteral("Adm No"), text(&P::admission_no), ColumnFit::Code, nullptr, centred},
        // "%1 (%2)" in one pass, so a grade holding "%2" is shown as typed.
        {QStringLiteral("Grade & Stream"),
         [](const P &p) { return QStringLiteral("%1 (%2)").arg(p.grade_level, p.stream); }, ColumnFit::Code,
         nullptr, centred},
        {QStringLiteral("Pass Type"), text(&P::pass_type), ColumnFit::Content, nullptr, centred},
        {QStringLiteral("Reason / Destination"), text(&P::reason), ColumnFit::Name, nullptr, left},
        {QStringLiteral("Authorized By"), text(&P::authorized_by), ColumnFit::Name, nullptr, centred},
        {QStringLiteral("Departure"), text(&P::departure_time), ColumnFit::Content, nullptr, centred},
        {QStringLiteral("Expected Return"), text(&P::expected_return_time), ColumnFit::Content, nullptr,
         centred},
        {QStringLiteral("Actual Return"),
         [](const P &p) {
             return p.actual_return_time.isEmpty() ? QStringLiteral("---") : p.actual_return_time;
         },
         ColumnFit::Content, nullptr, centred},
        {QStringLiteral("Status"), text(&P::status), ColumnFit::Content,
         [](const P &p) { return statusColours(p.status).second; }, centred},
    };
}

// The register with its status cell on the ground of its status, in bold 9 pt of the table's
// own family.
class GatePassTableModel : public RecordTableModel<P> {
public:
    explicit GatePassTableModel(QObject *parent) : RecordTableModel<P>(passColumns(), parent) {}

    QVariant data(const QModelIndex &index, int role) const override {
        if (index.isValid() && index.column() == kStatusColumn) {
            const P *pass = recordAt(index.row());
            if (pass && role == Qt::BackgroundRole) return themeColour(statusColours(pass->status).first);
            if (pass && role == Qt::FontRole) {
                QFont font;
                font.setPointSize(9);
                font.setBold(true);
                return font;
            }
        }
        return RecordTableModel<P>::data(index, role);
    }
};

QPushButton *actionButton(const QString &text, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

GatePassTab::GatePassTab(QWidget *parent) : PageTab(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    auto *filters = new QHBoxLayout;
    filters->setSpacing(8);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("gatePassSearch"));
    m_search->setPlaceholderText(
        QStringLiteral("🔍 Search by learner name, admission no, reason or destination..."));
    m_searchPause = searchWhenTypingPauses(m_search, this, [this] { onGateFilterChanged(); });
    searchScannedCards(m_search);
    m_statusFilter = new QComboBox(this);
    m_statusFilter->setObjectName(QStringLiteral("gatePassStatusFilter"));
    m_statusFilter->addItems(
        {QStringLiteral("All Statuses"), QStringLiteral("ACTIVE"), QStringLiteral("RETURNED")});
    connect(m_statusFilter, &QComboBox::currentTextChanged, this, &GatePassTab::onGateFilterChanged);
    markRegisterFilter(m_search);
    markRegisterFilter(m_statusFilter);
    filters->addWidget(m_search, 1);
    filters->addWidget(m_statusFilter);
    layout->addLayout(filters);

    m_issueButton = actionButton(QStringLiteral("+ Issue Gate Pass / Exeat"), this);
    setStyleRole(m_issueButton, "primaryAction");
    connect(m_issueButton, &QPushButton::clicked, this, &GatePassTab::onIssueGatePass);
    m_checkInButton = actionButton(QStringLiteral("✅ Check-In Return"), this);
    setStyleRole(m_checkInButton, "headerAction");
    connect(m_checkInButton, &QPushButton::clicked, this, &GatePassTab::onMarkGatePassReturned);
    m_printButton = makeStyledButton(QStringLiteral("🖨️ Print Exeat Slip"), "SecondaryButton", this);
    connect(m_printButton, &QPushButton::clicked, this, &GatePassTab::onPrintGatePassSlip);
    m_deleteButton = makeStyledButton(QStringLiteral("Delete"), "DangerButton", this);
    connect(m_deleteButton, &QPushButton::clicked, this, &GatePassTab::onDeleteGatePass);
    layout->addWidget(
        makeFlowContainer({m_issueButton, m_checkInButton, m_printButton, m_deleteButton}, this, 8, 8));

    m_model = new GatePassTableModel(this);
    m_passTable = makeRecordTable(m_model, QStringLiteral("gatePassTable"), this);
    m_passTable->setItemDelegate(new RecordCellDelegate(m_passTable));
    // Room to spare on a wide screen is shared: the reason, a name, is never wider than it holds.
    fitColumnsToView(m_passTable, ShareRoomAmongColumns);
    layout->addWidget(m_passTable, 1);
    m_pager = new RegisterPager({kPassesPerPage}, kPassesPerPage, this);
    m_pager->setObjectName(QStringLiteral("gatePassPager"));
    connect(m_pager, &RegisterPager::pageChanged, this, &GatePassTab::refresh);
    layout->addWidget(m_pager);
}

const QList<GatePassRecord> &GatePassTab::passes() const {
    return m_model->records();
}

void GatePassTab::refreshTab() {
    refreshGatePasses();
}

void GatePassTab::refreshGatePasses() {
    // This read answers whatever was typed so far.
    m_searchPause->stop();
    DatabaseManager *dbm = DatabaseManager::instance();
    const auto read = [&] {
        return dbm->gatePasses().fetchGatePassPage(m_statusFilter->currentText(), m_search->text(),
                                                   {m_pager->offset(), m_pager->pageSize()});
    };
    Fetched<RecordPage<GatePassRecord>> page = read();
    // The register got shorter than the page shown: the last page is read instead.
    if (page.ok() && m_pager->setTotal(page.value().total)) page = read();
    // A register that could not be read is said so, never shown as a school with nobody out.
    if (!page.ok()) warnUnreadRecords(this, QStringLiteral("gate-pass register"), page.failure());
    // The pass the clerk chose stays chosen while listed. The row it stood on may now hold another
    // learner's pass (a return under "Active" moves the rest up), which nobody chose.
    keepChosenRecord(m_passTable, m_model, [&] {
        m_model->setRecords(page.ok() ? std::move(page).value().rows : QList<GatePassRecord>());
    });
}

void GatePassTab::onGateFilterChanged() {
    // A new search or filter starts on its first page.
    m_pager->rewind();
    refreshAfterPosting();
}

const GatePassRecord *GatePassTab::currentPass() const {
    return m_model->recordAt(chosenRow(m_passTable));
}

void GatePassTab::onIssueGatePass() {
    DatabaseManager *dbm = DatabaseManager::instance();
    const Fetched<OfferedLearners> register_ = readOfferedLearners();
    if (unreadWarned(this, register_, QStringLiteral("learner register"))) return;
    const OfferedLearners &learners = register_.value();
    if (learners.learners.isEmpty()) {
        Prompts::instance()->warning(this, QStringLiteral("No Students"),
                                     noLearnerOfferedText(!learners.outsideScope.isEmpty(),
                                                          QStringLiteral("No students enrolled yet.")));
        return;
    }

    const FormDialog form =
        makeFormDialog(this, QStringLiteral("Issue Official Gate Pass / Exeat Permit"), 520, 480, 380, 340);
    spaceFormOut(form);
    // Found by the admission number typed whole, as at the fee desk: a pass names its learner.
    LearnerChoiceBox *learnerBox = makeLearnerChoice(
        learners,
        [](const StudentRecord &learner) {
            return QStringLiteral(" (%1) — %2")
                .arg(learner.admission_no, classText({learner.grade_level, learner.stream}));
        },
        form.dialog);
    auto *typeBox = new QComboBox(form.dialog);
    typeBox->setObjectName(QStringLiteral("passTypeBox"));
    typeBox->addItems({QStringLiteral("Medical / Hospital"), QStringLiteral("Official Function"),
                       QStringLiteral("Family Emergency / Bereavement"), QStringLiteral("Fee Follow-up"),
                       QStringLiteral("Mid-Term Break"), QStringLiteral("Day Exeat")});
    startUnchosen(typeBox, QStringLiteral("Pass Type"));
    QLineEdit *reason =
        makeFormLine(QStringLiteral("reasonEdit"),
                     QStringLiteral("e.g. Dental appointment at Sub-County Hospital"), form.dialog);
    QLineEdit *authorized = makeFormLine(QStringLiteral("authorizedEdit"), QString(), form.dialog);
    // A principal's name that could not be read leaves the field for the person to fill.
    const Fetched<QString> principal =
        dbm->getSetting(QStringLiteral("principal_name"), dbm->currentUser().fullName);
    authorized->setText(principal.ok() ? principal.value() : QString());
    QLineEdit *accompanied =
        makeFormLine(QStringLiteral("accompaniedEdit"),
                     QStringLiteral("Parent, Guardian, or Accompanying Staff"), form.dialog);
    const QDateTime now = Clock::currentDateTime();
    const auto timeEdit = [&](const char *name, const QDateTime &at) {
        auto *edit = new CheckedDateTimeEdit(at, form.dialog);
        edit->setObjectName(QLatin1String(name));
        edit->setDisplayFormat(kMinuteFormat);
        edit->setCalendarPopup(true);
        return edit;
    };
    QDateTimeEdit *departure = timeEdit("departureEdit", now);
    QDateTimeEdit *expected = timeEdit("expectedReturnEdit", now.addSecs(25200));
    startUnchosen(expected, QStringLiteral("Expected Return"));
    QLineEdit *phone = makeFormLine(QStringLiteral("guardianPhoneEdit"), QString(), form.dialog);
    const auto showGuardianPhone = [dbm, learnerBox, phone] {
        const Fetched<StudentRecord> learner = dbm->fetchStudentById(learnerBox->currentData().toInt());
        phone->setText(learner.ok() ? learner.value().guardian_phone : QString());
    };
    showGuardianPhone();
    connect(learnerBox, &QComboBox::currentIndexChanged, phone, showGuardianPhone);
    auto *sms = new QCheckBox(QStringLiteral("Dispatch Instant SMS Alert to Guardian Phone"), form.dialog);
    sms->setObjectName(QStringLiteral("smsBox"));
    startUnchosen(sms, sms->text());
    form.form->addRow(QStringLiteral("Learner:"), learnerBox);
    form.form->addRow(QStringLiteral("Pass Type:"), typeBox);
    form.form->addRow(QStringLiteral("Reason / Destination:"), reason);
    form.form->addRow(QStringLiteral("Authorized By:"), authorized);
    form.form->addRow(QStringLiteral("Accompanied By:"), accompanied);
    form.form->addRow(QStringLiteral("Departure Time:"), departure);
    form.form->addRow(QStringLiteral("Expected Return:"), expected);
    form.form->addRow(QStringLiteral("Guardian Phone:"), phone);
    form.form->addRow(sms);
    addOkCancel(form);

    GatePassRecord pass;
    // The pass is stored before the dialog closes: a blank reason or a refused write keeps the
    // dialog open with everything typed in it.
    const bool issued = runFormDialog(form, [&] {
        if (reason->text().trimmed().isEmpty()) {
            Prompts::instance()->warning(form.dialog, QStringLiteral("Validation"),
                                         QStringLiteral("Please enter a valid reason for the gate pass."));
            return false;
        }
        const Fetched<StudentRecord> read = dbm->fetchStudentById(learnerBox->currentData().toInt());
        if (unreadWarned(form.dialog, read, QStringLiteral("learner"))) return false;
        const StudentRecord &learner = read.value();
        pass = GatePassRecord();
        pass.student_id = learner.id;
        pass.admission_no = learner.admission_no;
        pass.student_name = learner.full_name;
        pass.grade_level = learner.grade_level;
        pass.stream = learner.stream;
        pass.pass_type = typeBox->currentText();
        pass.reason = reason->text().trimmed();
        pass.authorized_by = authorized->text().trimmed();
        pass.accompanied_by = accompanied->text().trimmed();
        pass.departure_time = departure->dateTime().toString(kMinuteFormat);
        pass.expected_return_time = expected->dateTime().toString(kMinuteFormat);
        pass.guardian_phone = phone->text().trimmed();
        pass.status = QStringLiteral("ACTIVE");
        pass.sms_sent = sms->isChecked() ? 1 : 0;
        QString error;
        if (dbm->saveGatePass(pass, &error)) return true;
        Prompts::instance()->critical(form.dialog, QStringLiteral("Save Error"), error);
        return false;
    });
    if (!issued) return;

    refreshAfterPosting();
    const QPointer<GatePassTab> self(this);
    const DeskSessionMark session;
    {
        // The alert waits on the providers: nothing here may start again meanwhile.
        const WaitGuard wait({m_issueButton, m_checkInButton, m_printButton, m_deleteButton});
        CommunicationGatewayManager::instance()->sendAdminAlert(
            QStringLiteral("Campus Gate Exeat"),
            QStringLiteral(
                "Learner %1 (%2, %3) departed campus. Reason: %4. Expected Return: %5. Authorized By: %6")
                .arg(pass.student_name, pass.admission_no, pass.grade_level, pass.reason,
                     pass.expected_return_time, pass.authorized_by),
            QStringLiteral("auto"));
    }
    // Signed out while the alert waited: the slip is not the next user's to print.
    if (!self || !session.live()) return;
    if (Prompts::instance()->question(
            this, QStringLiteral("Gate Pass Issued"),
            QStringLiteral(
                "Gate Pass EXEAT-%1 issued successfully for %2.\n\nWould you like to print the official "
                "gate pass slip now?")
                .arg(gatePassDigits(pass.id), pass.student_name)))
        previewGatePassSlip(this, pass);
}

void GatePassTab::onMarkGatePassReturned() {
    const GatePassRecord *current = currentPass();
    if (!current) {
        Prompts::instance()->information(this, QStringLiteral("Selection Required"),
                                         QStringLiteral("Please select an active gate pass from the table."));
        return;
    }
    const GatePassRecord pass = *current;
    if (pass.status == QLatin1String("RETURNED")) {
        Prompts::instance()->information(
            this, QStringLiteral("Already Returned"),
            QStringLiteral("This learner has already been marked as returned to the compound."));
        return;
    }
    const QString now = Clock::currentDateTime().toString(kMinuteFormat);
    QString error;
    if (!DatabaseManager::instance()->markGatePassReturned(pass.id, now, &error)) {
        Prompts::instance()->critical(this, QStringLiteral("Error"), error);
        return;
    }
    refreshAfterPosting();
    Prompts::instance()->information(this, QStringLiteral("Check-In Complete"),
                                     QStringLiteral("Learner %1 (%2) successfully checked in safely at %3.")
                                         .arg(pass.student_name, pass.admission_no, now));
}

void GatePassTab::onPrintGatePassSlip() {
    const GatePassRecord *pass = currentPass();
    if (!pass && m_model->rowCount() == 0) {
        Prompts::instance()->information(this, QStringLiteral("No Passes"),
                                         QStringLiteral("No gate passes available to print."));
        return;
    }
    // A slip names a learner: only the pass the clerk chose is printed, never the newest listed.
    if (!pass) {
        Prompts::instance()->information(this, QStringLiteral("Selection Required"),
                                         QStringLiteral("Please select a gate pass to print."));
        return;
    }
    previewGatePassSlip(this, *pass);
}

void GatePassTab::onDeleteGatePass() {
    const GatePassRecord *current = currentPass();
    if (!current) {
        Prompts::instance()->information(this, QStringLiteral("Selection Required"),
                                         QStringLiteral("Please select a gate pass to delete."));
        return;
    }
    const GatePassRecord pass = *current;
    if (!Prompts::instance()->question(
            this, QStringLiteral("Confirm Delete"),
            QStringLiteral("Are you sure you want to delete gate pass record EXEAT-%1 for %2?")
                .arg(gatePassDigits(pass.id), pass.student_name)))
        return;
    QString error;
    const bool deleted = DatabaseManager::instance()->deleteGatePass(pass.id, &error);
    refreshAfterPosting();
    // A refused or failed delete leaves the pass in the register: it is never passed off as done.
    if (!deleted)
        Prompts::instance()->critical(
            this, QStringLiteral("Error"),
            error.isEmpty()
                ? QStringLiteral("Gate pass EXEAT-%1 could not be deleted.").arg(gatePassDigits(pass.id))
                : error);
}

} // namespace quellora
