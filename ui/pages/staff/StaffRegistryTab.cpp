#include "ui/pages/staff/StaffRegistryTab.h"

#include "core/accounts/UserStore.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/staff/StaffStore.h"
#include "ui/pages/staff/StaffDialog.h"
#include "ui/pages/staff/StaffTabKit.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RecordCellDelegate.h"
#include "ui/widgets/RecordTableModel.h"
#include "ui/widgets/RegisterFilters.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/TypedSearch.h"
#include "ui/widgets/UnreadRecords.h"

#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace quellora {

namespace {

using S = StaffRecord;

enum StaffColumn {
    StaffNo,
    FullName,
    Tsc,
    Homeroom,
    Department,
    Subjects,
    Account,
    Qualification,
    Phone,
    Tpad,
    Salary
};

const QString kSpecialist = QStringLiteral("Subject Specialist");

// A member without a homeroom, or one whose homeroom text is the specialists' own word, is no
// class teacher.
bool isClassTeacher(const S &s) {
    return !s.assigned_class.isEmpty() && s.assigned_class != kSpecialist;
}

QString subjectsText(const S &s) {
    return s.teaching_subjects.isEmpty() ? s.role_department : s.teaching_subjects;
}

QList<RecordColumn<S>> staffColumns() {
    const LocalizationManager *money = LocalizationManager::instance();
    const auto text = [](QString S::*field) { return [field](const S &s) { return s.*field; }; };
    return {
        {QStringLiteral("Staff No"), text(&S::staff_no), ColumnFit::Code},
        {QStringLiteral("Full Name"), text(&S::full_name), ColumnFit::Name, nullptr, {}, 160},
        {QStringLiteral("TSC Number"), text(&S::tsc_number), ColumnFit::Code},
        {QStringLiteral("Homeroom Class Assigned"),
         [](const S &s) { return s.assigned_class.isEmpty() ? kSpecialist : s.assigned_class; },
         ColumnFit::Code,
         [](const S &s) { return s.assigned_class.isEmpty() ? nullptr : "staff-homeroom-ink"; }},
        // The department is the member's role as the school words it: free text, which gives way
        // with the subjects and the qualification (whole in its tooltip) before the phone, the
        // appraisal and the salary leave the view.
        {QStringLiteral("Department"), text(&S::role_department), ColumnFit::Text, nullptr, {}, 160},
        {QStringLiteral("Teaching Subjects Assigned"), subjectsText, ColumnFit::Text, nullptr, {}, 200},
        // A login is a code the member types: never cut.
        {QStringLiteral("Network Account"),
         [](const S &s) {
             return s.network_username.isEmpty() ? QStringLiteral("—") : u'@' + s.network_username;
         },
         ColumnFit::Code, [](const S &) { return "staff-account-ink"; }},
        // What the member holds, as typed: free text, which gives way first.
        {QStringLiteral("Qualification"), text(&S::qualification), ColumnFit::Text},
        {QStringLiteral("Phone"), text(&S::phone), ColumnFit::Code},
        {QStringLiteral("TPAD Score (%)"),
         [](const S &s) -> QString { return QString::number(s.tpad_score, 'f', 1) + u'%'; }},
        // The header names the currency the school had when the page was built.
        {QStringLiteral("Basic Salary (%1)").arg(money->currencyCode()),
         [money](const S &s) { return money->formatCurrency(s.basic_salary); }, ColumnFit::Content, nullptr,
         Qt::AlignRight | Qt::AlignVCenter},
    };
}

// The register with the name and a homeroom in bold, and the subjects cell's whole text as its
// tip, shown as typed.
class StaffTableModel : public RecordTableModel<S> {
public:
    explicit StaffTableModel(QObject *parent) : RecordTableModel<S>(staffColumns(), parent) {}

    QVariant data(const QModelIndex &index, int role) const override {
        const S *member = index.isValid() ? recordAt(index.row()) : nullptr;
        if (member && role == Qt::FontRole &&
            (index.column() == FullName ||
             (index.column() == Homeroom && !member->assigned_class.isEmpty()))) {
            QFont font;
            font.setBold(true);
            return font;
        }
        // A tip that looks like markup is drawn as markup: escaped, it shows as the member's text.
        if (member && role == Qt::ToolTipRole && index.column() == Subjects)
            return Qt::convertFromPlainText(subjectsText(*member));
        return RecordTableModel<S>::data(index, role);
    }
};

} // namespace

StaffRegistryTab::StaffRegistryTab(QWidget *parent) : PageTab(parent) {
    const staff::StaffTabHead head =
        staff::makeStaffTabHead(this, QStringLiteral("👨🏫 Teaching Faculty & Administrative Staff Registry"),
                                QStringLiteral("staffSummary"));
    m_summary = head.summary;

    QPushButton *add = makeStyledButton(QStringLiteral("+ Add Staff / Teacher"), "PrimaryButton", this);
    connect(add, &QPushButton::clicked, this, &StaffRegistryTab::onAddStaff);
    QPushButton *edit = makeStyledButton(QStringLiteral("✏️ Edit Selected"), "SecondaryButton", this);
    connect(edit, &QPushButton::clicked, this, &StaffRegistryTab::onEditSelected);
    QPushButton *remove = makeStyledButton(QStringLiteral("🗑️ Remove"), "DangerButton", this);
    connect(remove, &QPushButton::clicked, this, &StaffRegistryTab::onDeleteStaff);
    head.layout->addWidget(makeFlowContainer({add, edit, remove}, this, 8, 8));

    auto *filters = new QHBoxLayout;
    filters->setSpacing(10);
    m_search = staff::makeTabSearch(
        this, QStringLiteral("staffSearch"),
        QStringLiteral("🔍 Search staff by name, Staff No, TSC Number, department, or assigned class..."));
    m_searchPause = searchWhenTypingPauses(m_search, this, [this] { refresh(); });
    // The departments as the page is built; new ones appear when it is built again.
    m_departmentFilter = staff::makeTabFilter(this, QStringLiteral("staffDepartmentFilter"));
    m_departmentFilter->addItem(QStringLiteral("All Departments"));
    const Fetched<QStringList> departments = DatabaseManager::instance()->fetchSubjectDepartments();
    if (!unreadWarned(this, departments, QStringLiteral("subject departments")))
        m_departmentFilter->addItems(departments.value());
    connect(m_departmentFilter, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    markRegisterFilter(m_search);
    markRegisterFilter(m_departmentFilter);
    filters->addWidget(m_search, 1);
    filters->addWidget(m_departmentFilter);
    head.layout->addLayout(filters);

    m_model = new StaffTableModel(this);
    m_table = makeRecordTable(m_model, QStringLiteral("staffTable"), this);
    m_table->setItemDelegate(new RecordCellDelegate(m_table));
    // Eleven columns leave no room to spare on a laptop: the subjects and the qualification, free
    // text, may narrow to about their headers before the phone and the appraisal leave the view.
    fitColumnsToView(m_table, Salary, 90);
    connect(m_table, &QTableView::doubleClicked, this, &StaffRegistryTab::onEditSelected);
    head.layout->addWidget(m_table, 1);
}

const QList<StaffRecord> &StaffRegistryTab::staff() const {
    return m_model->records();
}

void StaffRegistryTab::refreshStaffRegistry() {
    // This read answers whatever was typed so far.
    m_searchPause->stop();
    // Read into the list on screen: a member the step before already showed keeps their texts.
    const QString search = m_search->text().trimmed();
    const QString department =
        m_departmentFilter->currentIndex() > 0 ? m_departmentFilter->currentText() : QString();
    Failure unread;
    staff::rereadRecords(m_table, m_model, [&](QList<S> *rows) {
        const Fetched<bool> read = DatabaseManager::instance()->staff().refreshStaff(rows, search);
        if (!read.ok()) unread = read.failure();
        if (!department.isEmpty())
            rows->removeIf([&department](const S &s) {
                return !s.role_department.contains(department, Qt::CaseInsensitive);
            });
    });

    // A registry that could not be read has no totals: "0 staff" would read as nobody employed.
    if (!unread.isEmpty()) {
        m_summary->setText(unreadRecordsText(QStringLiteral("staff registry"), unread).toHtmlEscaped());
        return;
    }
    int classTeachers = 0;
    double appraisals = 0.0;
    Money payroll;
    for (const S &s : m_model->records()) {
        classTeachers += isClassTeacher(s) ? 1 : 0;
        appraisals += s.tpad_score;
        payroll += s.basic_salary;
    }
    const qsizetype total = m_model->records().size();
    m_summary->setText(QStringLiteral("Total Staff: <b>%1</b> | Class Teachers: <b>%2</b> | Avg Appraisal: "
                                      "<b>%3%</b> | Monthly Payroll: <b>%4</b>")
                           .arg(QString::number(total), QString::number(classTeachers),
                                QString::number(total > 0 ? appraisals / double(total) : 0.0, 'f', 1),
                                LocalizationManager::instance()->formatCurrency(payroll).toHtmlEscaped()));
}

const StaffRecord *StaffRegistryTab::currentMember() const {
    return m_model->recordAt(chosenRow(m_table));
}

void StaffRegistryTab::onAddStaff() {
    openStaffDialog(StaffRecord());
}

void StaffRegistryTab::onEditSelected() {
    const StaffRecord *member = currentMember();
    if (!member) {
        Prompts::instance()->information(
            this, QStringLiteral("Select Staff"),
            QStringLiteral("Please select a staff member from the table to edit."));
        return;
    }
    openStaffDialog(*member);
}

void StaffRegistryTab::openStaffDialog(const StaffRecord &record) {
    StaffLoginSaved made;
    const std::optional<StaffRecord> saved = staff::editStaffMember(this, record, m_model->rowCount(), &made);
    if (!saved) return;
    refreshAfterPosting();
    emit classStreamsChanged();
    // The box names the login as the save settled it. A login made now has no password, and
    // nothing signs it in until a head gives it its first one; its owner then chooses their own
    // at the first sign-in. One that was there already (the head's own, saving their own row)
    // or was renamed keeps its password, and the box says so.
    QString login = saved->network_username;
    if (!made.renamedFrom.isEmpty())
        login =
            QStringLiteral("%1 (renamed from %2; its password is unchanged)").arg(login, made.renamedFrom);
    else if (!made.existed)
        login =
            QStringLiteral("%1 (not yet given a password: a principal or administrator sets its first one "
                           "in File → User Accounts…)")
                .arg(login);
    else if (record.id <= 0)
        login = QStringLiteral("%1 (it already existed; its password is unchanged)").arg(login);
    Prompts::instance()->information(
        this, QStringLiteral("Staff Saved"),
        QStringLiteral("Staff profile for %1 saved successfully.\nHomeroom Class: %2\nAssigned Subjects: "
                       "%3\nLogin: %4")
            .arg(saved->full_name,
                 saved->assigned_class.isEmpty() ? QStringLiteral("None (Subject Specialist)")
                                                 : saved->assigned_class,
                 saved->teaching_subjects.isEmpty() ? QStringLiteral("All Departmental")
                                                    : saved->teaching_subjects,
                 login));
}

void StaffRegistryTab::onDeleteStaff() {
    const StaffRecord *current = currentMember();
    if (!current) {
        Prompts::instance()->warning(this, QStringLiteral("Select Staff"),
                                     QStringLiteral("Please select a staff member to remove."));
        return;
    }
    const StaffRecord member = *current;
    StaffStore registry = DatabaseManager::instance()->staff();
    const Fetched<int> payslips = registry.countPayslips(member.id);
    // Both boxes say which login goes before anything is asked, so nobody switches off a
    // colleague's way in without being told.
    if (!payslips.ok()) {
        Prompts::instance()->critical(this, QStringLiteral("Failed"), payslips.why());
        return;
    }
    const Fetched<StaffLoginFate> fate = DatabaseManager::instance()->accounts().staffLoginFate(member);
    if (!fate.ok()) {
        Prompts::instance()->critical(this, QStringLiteral("Failed"), fate.why());
        return;
    }
    const QString login = StaffStore::loginFateText(fate.value());
    QString error;
    // A member with payslips is kept with them: the box says why and offers the leaver's
    // status, which keeps every payslip and switches the login off.
    if (payslips.value() > 0) {
        const QString left = QLatin1String(kStaffLeftStatus);
        const QString kept = StaffStore::payslipsKeptText(member, payslips.value());
        if (member.status == left) {
            Prompts::instance()->information(
                this, QStringLiteral("Staff Kept"),
                QStringLiteral("%1\n\n%2 is already marked as %3.").arg(kept, member.full_name, left));
            return;
        }
        if (!Prompts::instance()->question(
                this, QStringLiteral("Staff Kept"),
                QStringLiteral("%1\n\nMark %2 as %3 instead? Every payslip stays on record and the member "
                               "leaves the payroll.\n\n%4")
                    .arg(kept, member.full_name, left, login)))
            return;
        const bool marked = registry.markStaffLeft(member.id, &error);
        refresh();
        if (!marked) {
            Prompts::instance()->critical(this, QStringLiteral("Failed"), error);
            return;
        }
        Prompts::instance()->information(
            this, QStringLiteral("Staff Marked as Left"),
            QStringLiteral("%1 is now marked as %2; their payslips are kept.").arg(member.full_name, left));
        return;
    }
    if (!Prompts::instance()->question(
            this, QStringLiteral("Remove Staff"),
            QStringLiteral("Are you sure you want to remove staff member '%1' (Staff No: %2)?\n\n%3")
                .arg(member.full_name, member.staff_no, login)))
        return;
    if (!registry.deleteStaff(member.id, &error)) {
        refresh();
        Prompts::instance()->critical(this, QStringLiteral("Failed"),
                                      QStringLiteral("Could not delete staff record.\n\n%1").arg(error));
        return;
    }
    refreshAfterPosting();
    Prompts::instance()->information(this, QStringLiteral("Staff Removed"),
                                     QStringLiteral("Staff record removed successfully."));
}

} // namespace quellora
