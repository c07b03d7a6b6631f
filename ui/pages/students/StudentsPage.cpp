#include "ui/pages/students/StudentsPage.h"

#include "core/academics/ReportCardStore.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SettingsStore.h"
#include "core/database/SqlQuery.h"
#include "core/learners/FeeLock.h"
#include "core/learners/LearnerRecords.h"
#include "core/learners/StudentStore.h"
#include "core/security/AccessPolicy.h"
#include "core/util/Clock.h"
#include "ui/pages/students/LearnerFiles.h"
#include "ui/pages/students/SeniorPathwayDialog.h"
#include "ui/pages/students/StudentImportDialog.h"
#include "ui/pages/students/StudentProfileDialog.h"
#include "ui/previews/LearnerDocumentPreviews.h"
#include "ui/widgets/ChosenRow.h"
#include "ui/widgets/ColumnFit.h"
#include "ui/widgets/GradeChoices.h"
#include "ui/widgets/ImportNotes.h"
#include "ui/widgets/PeriodChoice.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RecordCellDelegate.h"
#include "ui/widgets/RecordTableModel.h"
#include "ui/widgets/RecordTables.h"
#include "ui/widgets/RegisterFilters.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/TypedSearch.h"
#include "ui/widgets/UnreadRecords.h"

#include <QComboBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace quellora {

namespace {

QComboBox *filterCombo(const QString &objectName, QWidget *parent) {
    auto *combo = new QComboBox(parent);
    combo->setObjectName(objectName);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(10);
    return combo;
}

// Grade, stream (none when none is stored) and a short tag of a pathway other than the general one.
QString gradeAndPathwayText(const StudentRecord &student) {
    // A learner with no stream stored is shown in none: a stream named for them put them in a
    // class they are not in.
    QString text = student.stream.isEmpty()
                       ? student.grade_level
                       : QStringLiteral("%1 (%2)").arg(student.grade_level, student.stream);
    const QString &pathway = student.pathway;
    if (pathway.isEmpty() || pathway.startsWith(QLatin1String("General CBC"), Qt::CaseInsensitive))
        return text;
    QString tag = pathway;
    if (pathway.contains(QLatin1String("STEM"), Qt::CaseInsensitive))
        tag = QStringLiteral("STEM");
    else if (pathway.contains(QLatin1String("Social"), Qt::CaseInsensitive))
        tag = QStringLiteral("Social Sciences");
    else if (pathway.contains(QLatin1String("Arts"), Qt::CaseInsensitive))
        tag = QStringLiteral("Arts & Sports");
    return text + QStringLiteral(" • %1").arg(tag);
}

// The columns in StudentsPage::Column order. The balance header names the currency the school
// uses when the page is built.
QList<RecordColumn<StudentRecord>> registerColumns(const QString &currencyCode) {
    using S = StudentRecord;
    // A guardian with no name or no number on record shows what there is, never an empty "()".
    const auto guardian = [](const S &s) {
        const QString name = s.guardian_name.trimmed();
        const QString phone = s.guardian_phone.trimmed();
        if (phone.isEmpty()) return name;
        if (name.isEmpty()) return phone;
        return QStringLiteral("%1 (%2)").arg(name, phone);
    };
    const auto balance = [](const S &s) {
        return LocalizationManager::instance()->formatCurrency(s.balance);
    };
    const auto owing = [](const S &s) { return s.balance > Money::fromCents(1) ? "owing" : "settled"; };
    const auto lock = [](const S &s) {
        return s.fee_locked ? QStringLiteral("🔒 Fee Locked") : QStringLiteral("✓ Cleared");
    };
    const auto lockInk = [](const S &s) { return s.fee_locked ? "locked" : "cleared"; };
    // Name, curriculum, grade and guardian start at their own widths and are then the user's. The
    // learner and the guardian (joined to the number, which stays whole) are names; the
    // curriculum and the grade with its pathway are codes, never cut.
    return {
        {QStringLiteral("Adm No"), [](const S &s) { return s.admission_no; }, ColumnFit::Code},
        {QStringLiteral("Learner Full Name"),
         [](const S &s) { return s.full_name; },
         ColumnFit::Name,
         nullptr,
         {},
         155},
        {QStringLiteral("Gender"), [](const S &s) { return s.gender; }},
        {QStringLiteral("NEMIS UPI"), [](const S &s) { return s.nemis_upi; }, ColumnFit::Code},
        {QStringLiteral("Curriculum"),
         [](const S &s) { return s.curriculum; },
         ColumnFit::Code,
         nullptr,
         {},
         130},
        {QStringLiteral("Grade & Pathway"), gradeAndPathwayText, ColumnFit::Code, nullptr, {}, 165},
        {QStringLiteral("Residency"), [](const S &s) { return s.boarding_status; }},
        {QStringLiteral("Guardian & Mobile"), guardian, ColumnFit::Name, nullptr, {}, 175},
        {QStringLiteral("Balance (%1)").arg(currencyCode), balance, ColumnFit::Content, owing},
        {QStringLiteral("Report Lock"), lock, ColumnFit::Content, lockInk, Qt::AlignCenter},
    };
}

} // namespace

StudentsPage::StudentsPage(QWidget *parent, FirstRead firstRead) : Page(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);

    m_title = new QLabel(QStringLiteral("Students & Enrollment"), this);
    m_title->setObjectName(QStringLiteral("studentsTitle"));
    m_title->setWordWrap(true);
    setStyleRole(m_title, "pageTitle");
    layout->addWidget(m_title);
    layout->addWidget(buildToolbar());
    layout->addWidget(buildFilters());
    m_readFailure =
        makeReadFailureNotice(QStringLiteral("The learner register could not be read. Please try again."),
                              QStringLiteral("studentsReadFailure"), this);
    layout->addWidget(m_readFailure);
    buildTable();
    layout->addWidget(m_table, 1);
    connect(this, &StudentsPage::requestOpenClasses, this,
            [this] { emit pageTabRequested(StaffPageIndex, 0); });
    readFirst(firstRead);
}

StudentsPage::~StudentsPage() = default;

QWidget *StudentsPage::buildToolbar() {
    m_scopeBadge = new QPushButton(this);
    m_scopeBadge->setObjectName(QStringLiteral("scopeBadge"));
    m_scopeBadge->setCursor(Qt::PointingHandCursor);
    setStyleRole(m_scopeBadge, "scopeBadge");
    m_scopeBadge->hide();

    auto *enrol = makeStyledButton(QStringLiteral("+ Enroll New Student"), "PrimaryButton", this);
    enrol->setObjectName(QStringLiteral("enrolButton"));
    setStyleRole(enrol, "primaryAction");
    auto *classes = makeStyledButton(QStringLiteral("🏫 Manage Classes && Streams"), "SecondaryButton", this);
    auto *reportCard = makeStyledButton(QStringLiteral("Print Report Card"), "SuccessButton", this);
    auto *idCard = makeStyledButton(QStringLiteral("Print Student ID Card"), "GoldButton", this);
    auto *batch = makeStyledButton(QStringLiteral("Batch ID Sheet"), "SecondaryButton", this);
    auto *exportCsv = makeStyledButton(QStringLiteral("Export Student CSV"), "SecondaryButton", this);
    auto *knec = makeStyledButton(QStringLiteral("KNEC Reg CSV"), "SecondaryButton", this);
    auto *import = makeStyledButton(QStringLiteral("Import Students CSV"), "SecondaryButton", this);
    auto *pathway = makeStyledButton(QStringLiteral("Senior School Pathway"), "SecondaryButton", this);
    auto *edit = makeStyledButton(QStringLiteral("Edit Selected"), "SecondaryButton", this);
    auto *remove = makeStyledButton(QStringLiteral("Delete"), "DangerButton", this);

    // Shown to every role, but only the enrolment roles can use them; the actions check again.
    m_enrolmentButtons = {enrol, import, pathway, edit, remove};

    connect(enrol, &QPushButton::clicked, this, &StudentsPage::openNewStudentDialog);
    connect(classes, &QPushButton::clicked, this, &StudentsPage::requestOpenClasses);
    connect(reportCard, &QPushButton::clicked, this, &StudentsPage::onPrintCbcReportCard);
    connect(idCard, &QPushButton::clicked, this, &StudentsPage::onPrintStudentIdCard);
    connect(batch, &QPushButton::clicked, this, &StudentsPage::onPrintBatchIdCards);
    connect(exportCsv, &QPushButton::clicked, this, &StudentsPage::onExportCsv);
    connect(knec, &QPushButton::clicked, this, &StudentsPage::onExportKnecRegistrationCsv);
    connect(import, &QPushButton::clicked, this, &StudentsPage::onImportCsv);
    connect(pathway, &QPushButton::clicked, this, &StudentsPage::onAssignSeniorPathway);
    connect(edit, &QPushButton::clicked, this, &StudentsPage::onEditSelected);
    connect(remove, &QPushButton::clicked, this, &StudentsPage::onDeleteSelected);

    return makeFlowContainer({m_scopeBadge, enrol, classes, reportCard, idCard, batch, exportCsv, knec,
                              import, pathway, edit, remove},
                             this, 8, 8);
}

QWidget *StudentsPage::buildFilters() {
    CurriculumRegistry *registry = CurriculumRegistry::instance();
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("studentSearch"));
    m_search->setMinimumWidth(220);
    m_search->setPlaceholderText(
        QStringLiteral("Search by student name, Admission No, or Registration ID..."));

    m_curriculumFilter = filterCombo(QStringLiteral("curriculumFilter"), this);
    m_curriculumFilter->addItem(QStringLiteral("All Curricula"), QString());
    for (const CurriculumDefinition &entry : registry->curricula())
        m_curriculumFilter->addItem(QStringLiteral("%1  %2").arg(entry.flag, entry.shortName), entry.id);
    m_gradeFilter = filterCombo(QStringLiteral("gradeFilter"), this);
    // The grades the school's classes and learners hold are read with the register: the
    // curricula's own names left the demonstration school's "Grade 9 (JSS)" out of reach.
    m_gradeFilter->addItem(QStringLiteral("All Grades"));
    m_streamFilter = filterCombo(QStringLiteral("streamFilter"), this);
    m_streamFilter->addItem(QStringLiteral("All Streams"));
    m_streamFilter->addItems(registry->mergedStreamNames());
    m_statusFilter = filterCombo(QStringLiteral("statusFilter"), this);
    m_statusFilter->addItems({QStringLiteral("All Statuses"), QStringLiteral("Active"),
                              QStringLiteral("Graduated"), QStringLiteral("Transferred")});

    for (QWidget *filter : std::initializer_list<QWidget *>{m_search, m_curriculumFilter, m_gradeFilter,
                                                            m_streamFilter, m_statusFilter})
        markRegisterFilter(filter);
    m_searchPause = searchWhenTypingPauses(m_search, this, [this] { searchTyped(); });
    searchScannedCards(m_search);
    connect(m_curriculumFilter, &QComboBox::currentIndexChanged, this, &StudentsPage::refreshTable);
    for (QComboBox *combo : {m_gradeFilter, m_streamFilter, m_statusFilter})
        connect(combo, &QComboBox::currentTextChanged, this, &StudentsPage::refreshTable);

    return makeFlowContainer({m_search, m_curriculumFilter, m_gradeFilter, m_streamFilter, m_statusFilter},
                             this, 8, 8);
}

void StudentsPage::buildTable() {
    m_model = new RecordTableModel<StudentRecord>(
        registerColumns(LocalizationManager::instance()->currencyCode()), this);
    m_table = makeRecordTable(m_model, QStringLiteral("studentsTable"), this);
    // Redrawn at every search; its cells are drawn with their text shaped once.
    m_table->setItemDelegate(new RecordCellDelegate(m_table));
    // The widths the user sets stay theirs; no column takes the room left over.
    fitColumnsToView(m_table, -1, 100);
    connect(m_table, &QTableView::doubleClicked, this, &StudentsPage::onEditSelected);
}

const QList<StudentRecord> &StudentsPage::displayedStudents() const {
    return m_model->records();
}

void StudentsPage::refreshTable() {
    noteRead();
    // This read answers whatever was typed so far.
    m_searchPause->stop();
    DatabaseManager *dbm = DatabaseManager::instance();
    const UserRecord user = dbm->currentUser();
    // Classes that could not be read fail the register's read below, which says so; no badge.
    const Fetched<TeacherScope> scopeRead = dbm->resolveTeacherScope(user);
    const TeacherScope scope = scopeRead.ok() ? scopeRead.value() : TeacherScope();

    // Asked before the read: a change committed while it runs moves the version past this one, so
    // the next narrowing reads again rather than trust rows that may be older than the file.
    const ChangeMark version = changeMarkOf(dbm->database());
    const QString curriculumId = m_curriculumFilter->currentData().toString();
    const Failure gradesUnread = refillHeldGrades(m_gradeFilter, {QStringLiteral("All Grades")});
    Fetched<QList<StudentRecord>> read =
        dbm->fetchStudentsForUser(user, m_search->text(), m_gradeFilter->currentText(),
                                  m_streamFilter->currentText(), m_statusFilter->currentText());
    // The register unread is said first; grades unread leave the filter as it was, and say so.
    m_readFailure->setText(!read.ok()
                               ? QStringLiteral("The learner register could not be read. Please try again.")
                               : unreadRecordsText(QStringLiteral("grade list"), gradesUnread));
    showReadFailure(m_readFailure, read.ok() ? gradesUnread.text : read.why());
    QList<StudentRecord> learners = read.ok() ? std::move(read).value() : QList<StudentRecord>();
    if (!curriculumId.isEmpty()) {
        CurriculumRegistry *registry = CurriculumRegistry::instance();
        learners.removeIf([&](const StudentRecord &s) {
            const QString stored = s.curriculum_id.isEmpty() ? s.curriculum : s.curriculum_id;
            return registry->normalizeCurriculumId(stored, s.grade_level) != curriculumId;
        });
    }
    m_listed = {read.ok() && scopeRead.ok() && gradesUnread.isEmpty(),
                m_search->text().trimmed(),
                curriculumId,
                m_gradeFilter->currentText(),
                m_streamFilter->currentText(),
                m_statusFilter->currentText(),
                user.id,
                scope,
                version};
    // Balances reach only the roles that keep the school's money.
    m_table->setColumnHidden(BalanceColumn, !AccessPolicy::mayHandleFees(user.role));
    showLearners(std::move(learners), scope);
    showEnrolmentButtonsFor(user.role);
}

namespace {

// Text folded as SQLite's LIKE compares it: ASCII letters regardless of case, every other
// character as it is.
QString likeFolded(const QString &text) {
    QString folded = text;
    for (QChar &c : folded)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + ('a' - 'A'));
    return folded;
}

// Whether the register's search (its LIKE on the name, the numbers, the stream and the
// guardian's phone, the needle anywhere in them) finds the learner; folded is the needle
// already folded, holding no wildcard.
bool registerSearchFinds(const StudentRecord &learner, const QString &folded) {
    for (const QString *field : {&learner.full_name, &learner.admission_no, &learner.nemis_upi,
                                 &learner.stream, &learner.guardian_phone})
        if (likeFolded(*field).contains(folded)) return true;
    return false;
}

} // namespace

void StudentsPage::searchTyped() {
    const QString needle = m_search->text().trimmed();
    const bool wildcards = needle.contains(QLatin1Char('%')) || needle.contains(QLatin1Char('_'));
    const bool sameFilters = m_listed.curriculum == m_curriculumFilter->currentData().toString() &&
                             m_listed.grade == m_gradeFilter->currentText() &&
                             m_listed.stream == m_streamFilter->currentText() &&
                             m_listed.status == m_statusFilter->currentText() &&
                             m_listed.userId == DatabaseManager::instance()->currentUser().id;
    // Every learner the longer word finds holds the shorter one too, so was listed by its read.
    const QString folded = likeFolded(needle);
    // A mark that could not be taken tells nothing: the register is read again.
    const ChangeMark version = changeMarkOf(DatabaseManager::instance()->database());
    const bool fileUnchanged = version.fileVersion >= 0 && version == m_listed.version;
    if (!m_listed.whole || !fileUnchanged || m_listed.needle.isEmpty() || wildcards || !sameFilters ||
        !folded.contains(likeFolded(m_listed.needle))) {
        refreshTable();
        return;
    }
    m_searchPause->stop();
    QList<StudentRecord> learners = displayedStudents();
    learners.removeIf([&](const StudentRecord &s) { return !registerSearchFinds(s, folded); });
    m_listed.needle = needle;
    showLearners(std::move(learners), m_listed.scope);
}

void StudentsPage::showLearners(QList<StudentRecord> learners, const TeacherScope &scope) {
    // The learner the user chose stays chosen while listed; no other learner is chosen for them.
    keepChosenRecord(m_table, m_model, [&] { m_model->setRecords(std::move(learners)); });
    if (scope.restricted) {
        QString homeroom = scope.grade_level;
        if (!scope.stream.isEmpty()) homeroom += QStringLiteral(" (%1)").arg(scope.stream);
        // Said as it is for a teacher without a homeroom class, or without any class at all.
        const QString classes = !homeroom.isEmpty()       ? homeroom + QStringLiteral(" & Taught Classes")
                                : !scope.grades.isEmpty() ? QStringLiteral("Taught Classes")
                                                          : QStringLiteral("No Classes Assigned");
        QString badge = QStringLiteral("🔒 Teacher View: %1  •  %2 Learners")
                            .arg(classes, QString::number(displayedStudents().size()));
        // A button reads "&" as a shortcut mark; doubled, it is shown as written.
        m_scopeBadge->setText(badge.replace(QLatin1Char('&'), QLatin1String("&&")));
        m_scopeBadge->show();
    } else {
        m_scopeBadge->hide();
    }
}

StudentRecord StudentsPage::selectedStudent() const {
    // Only the learner of the row the user chose: with none, nobody, never the first listed.
    const StudentRecord *chosen = m_model->recordAt(chosenRow(m_table));
    return chosen ? *chosen : StudentRecord();
}

StudentRecord StudentsPage::chosenStudent() {
    const StudentRecord learner = selectedStudent();
    checkLearnerChosen(this, learner.id);
    return learner;
}

void StudentsPage::showEnrolmentButtonsFor(const QString &role) {
    const bool may = AccessPolicy::canEnrol(role);
    // The first paragraph says why; the advice after it belongs in the refusal message.
    const QString why =
        may ? QString() : AccessPolicy::enrolmentRefusal(role).section(QStringLiteral("\n\n"), 0, 0);
    for (QPushButton *button : std::as_const(m_enrolmentButtons)) {
        button->setEnabled(may);
        button->setToolTip(why);
    }
}

bool StudentsPage::checkMayChangeLearners() {
    const QString role = DatabaseManager::instance()->currentUser().role;
    if (AccessPolicy::canEnrol(role)) return true;
    Prompts::instance()->warning(this, AccessPolicy::refusalTitle(), AccessPolicy::enrolmentRefusal(role));
    return false;
}

QString StudentsPage::suggestedAdmissionNumber() const {
    const QString prefix = QStringLiteral("ADM-%1-").arg(Clock::currentDate().year());
    // Numbers that could not be read suggest none: a taken one would be offered again.
    DatabaseManager *dbm = DatabaseManager::instance();
    const Fetched<QList<StudentRecord>> numbered = dbm->fetchStudents(prefix, QString(), QString());
    // Counted over the school, not the rows listed: a search or a filter changes no suggestion.
    const Fetched<int> enrolled = dbm->countActiveStudents();
    if (!numbered.ok() || !enrolled.ok()) return QString();
    QSet<QString> taken;
    for (const StudentRecord &s : numbered.value())
        taken.insert(s.admission_no.trimmed().toUpper());
    int number = enrolled.value() + 1;
    QString candidate;
    do {
        candidate = prefix + QStringLiteral("%1").arg(number++, 3, 10, QLatin1Char('0'));
    } while (taken.contains(candidate.toUpper()));
    return candidate;
}

void StudentsPage::openNewStudentDialog() {
    openStudentProfileDialog(StudentRecord());
}

void StudentsPage::openStudentProfileDialog(const StudentRecord &record) {
    if (!checkMayChangeLearners()) return;
    const QString suggestion = record.admission_no.isEmpty() ? suggestedAdmissionNumber() : QString();
    StudentProfileDialog dialog(record, suggestion, this);
    if (Prompts::instance()->exec(&dialog) == QDialog::Accepted) refreshTable();
}

void StudentsPage::onEditSelected() {
    if (!checkMayChangeLearners()) return;
    const StudentRecord learner = chosenStudent();
    if (learner.id > 0) openStudentProfileDialog(learner);
}

void StudentsPage::onDeleteSelected() {
    if (!checkMayChangeLearners()) return;
    const StudentRecord learner = chosenStudent();
    if (learner.id <= 0) return;
    // A learner with money on record is kept with it: the box says why and offers the leaver's
    // status, which keeps every receipt.
    {
        StudentStore learners = DatabaseManager::instance()->learners();
        const Fetched<std::optional<LearnerMoneyRecords>> read =
            learners.fetchLearnerMoneyRecords(learner.id);
        if (!read.ok() || !read.value()) {
            refreshTable();
            Prompts::instance()->warning(this, QStringLiteral("Delete Failed"),
                                         read.ok() ? learnerGoneText() : read.why());
            return;
        }
        const std::optional<LearnerMoneyRecords> &money = read.value();
        QString error;
        if (money->any()) {
            const QString left = QLatin1String(kLearnerLeftStatus);
            if (learner.status == left) {
                Prompts::instance()->information(this, QStringLiteral("Learner Kept"),
                                                 QStringLiteral("%1\n\n%2 is already marked as %3.")
                                                     .arg(money->keptText(), learner.full_name, left));
                return;
            }
            if (!Prompts::instance()->question(
                    this, QStringLiteral("Learner Kept"),
                    QStringLiteral(
                        "%1\n\nMark %2 as %3 instead? The learner leaves the active lists and every "
                        "receipt stays on record.")
                        .arg(money->keptText(), learner.full_name, left)))
                return;
            const bool marked = learners.markStudentLeft(learner.id, &error);
            refreshTable();
            if (!marked) Prompts::instance()->warning(this, QStringLiteral("Update Failed"), error);
            return;
        }
    }
    if (!Prompts::instance()->question(
            this, QStringLiteral("Confirm Delete"),
            QStringLiteral("Delete student %1 (%2)?").arg(learner.full_name, learner.admission_no)))
        return;
    QString error;
    const bool deleted = DatabaseManager::instance()->deleteStudent(learner.id, &error);
    refreshTable();
    if (!deleted) Prompts::instance()->warning(this, QStringLiteral("Delete Failed"), error);
}

void StudentsPage::onPrintStudentIdCard() {
    const StudentRecord learner = chosenStudent();
    if (learner.id < 1) return;
    previewIdCards(this, {learner}, true);
}

void StudentsPage::onPrintBatchIdCards() {
    if (displayedStudents().isEmpty()) return;
    // A copy: a refresh of the page while the preview is open must not change the sheet under it.
    const QList<StudentRecord> listed = displayedStudents();
    previewIdCards(this, listed, false);
}

void StudentsPage::onPrintCbcReportCard() {
    const StudentRecord learner = chosenStudent();
    if (learner.id < 1) return;
    DatabaseManager *dbm = DatabaseManager::instance();
    // The form starts on the school's term and year, never on ones the settings did not give;
    // last year's term is chosen in it after the year closing.
    const Fetched<SchoolPeriod> school = dbm->settings().readPeriod(
        QString(), QString(), QStringLiteral("Term 3"), QStringLiteral("no report card was made"));
    if (!school.ok()) {
        Prompts::instance()->warning(this, QStringLiteral("Report Card"), school.why());
        return;
    }
    const std::optional<ReportPeriod> period =
        askReportPeriod(this, QStringLiteral("Report Card Term"), {school.value().term, school.value().year});
    if (!period) return;
    const QString term = period->term;
    const QString year = period->academicYear;
    const Fetched<ReportCardAnswer> read = dbm->reportCards().fetchReportCard(learner.id, term, year);
    if (unreadWarned(this, read, QStringLiteral("report card"))) return;
    const ReportCardRefusal refusal = read.value().refusal();
    if (refusal == ReportCardRefusal::FeeLocked) {
        const QLocale locale;
        const QString currency = LocalizationManager::instance()->currencyCode();
        // A threshold that could not be read is shown unknown, never as the default's figure.
        const Fetched<FeeLockPolicy> policy = dbm->feeLockPolicy();
        const QString threshold = policy.ok() ? locale.toString(policy.value().threshold.toDouble(), 'f', 2)
                                              : QStringLiteral("\u2014");
        Prompts::instance()->warning(
            this, QStringLiteral("Report Card Locked \u2014 Fee Policy"),
            QStringLiteral("Summative Report Card for %1 (%2) is locked by institutional fee policy.\n\n"
                           "Current Fee Balance: %5 %3\nFee Lock Policy Threshold: %5 %4\n\n"
                           "Access to exam results and report cards is restricted until the fee balance is "
                           "cleared or authorized by the School Principal.")
                .arg(learner.full_name, learner.admission_no,
                     locale.toString(learner.balance.toDouble(), 'f', 2), threshold, currency));
        return;
    }
    if (refusal == ReportCardRefusal::OutOfScope) {
        Prompts::instance()->warning(
            this, AccessPolicy::refusalTitle(),
            AccessPolicy::reportCardScopeRefusal(learner.full_name, learner.admission_no));
        return;
    }
    if (refusal == ReportCardRefusal::NoMarks) {
        Prompts::instance()->warning(this, reportCardNoMarksTitle(),
                                     reportCardNoMarksRefusal(learner, term, year));
        return;
    }
    if (!read.value().isReleased()) return;
    previewReportCard(this, read.value().card(), term, year);
}

void StudentsPage::onExportCsv() {
    const QString path = Prompts::instance()->saveFileName(this, QStringLiteral("Export NEMIS Student CSV"),
                                                           QStringLiteral("nemis_students_export.csv"),
                                                           QStringLiteral("CSV Files (*.csv)"));
    if (path.isEmpty()) return;
    const QList<StudentRecord> learners = displayedStudents();
    QString error;
    if (!writeLearnerFile(path, learnerListCsv(learners), &error)) {
        Prompts::instance()->warning(this, QStringLiteral("Export Failed"), error);
        return;
    }
    Prompts::instance()->information(
        this, QStringLiteral("Export Complete"),
        QStringLiteral("Exported %1 student records to %2").arg(learners.size()).arg(path));
}

void StudentsPage::onExportKnecRegistrationCsv() {
    QInputDialog chooser(this);
    chooser.setWindowTitle(QStringLiteral("NEMIS / KNEC Candidate Registration Export"));
    chooser.setLabelText(QStringLiteral("Select KNEC Examination Series:"));
    const QStringList series = {QStringLiteral("KJSEA (Grade 9)"), QStringLiteral("KPSEA (Grade 6)"),
                                QStringLiteral("KCSE (Form 4)"),
                                QStringLiteral("Senior School Placement (Grade 10)")};
    chooser.setComboBoxItems(series);
    chooser.setComboBoxEditable(true);
    chooser.setTextValue(series.first());
    if (Prompts::instance()->exec(&chooser) != QDialog::Accepted) return;
    const QString chosen = chooser.textValue();
    if (chosen.trimmed().isEmpty()) return;

    const QString grade = m_gradeFilter->currentText();
    const QString firstWord = chosen.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0).toLower();
    const QString path = Prompts::instance()->saveFileName(
        this, QStringLiteral("Save KNEC Candidate Registration CSV"),
        QStringLiteral("knec_candidates_%1.csv").arg(firstWord), QStringLiteral("CSV Files (*.csv)"));
    if (path.isEmpty()) return;
    int count = 0;
    QString error;
    if (!DatabaseManager::instance()->exportKnecCandidatesCsv(chosen.trimmed(), grade, path, &count,
                                                              &error)) {
        Prompts::instance()->warning(this, QStringLiteral("Export Failed"), error);
        return;
    }
    Prompts::instance()->information(
        this, QStringLiteral("KNEC Registration Exported"),
        QStringLiteral("Exported %1 active candidate(s) for %2 to:\n%3").arg(count).arg(chosen, path));
}

void StudentsPage::onImportCsv() {
    if (!checkMayChangeLearners()) return;
    StudentImportDialog dialog(this);
    if (Prompts::instance()->exec(&dialog) != QDialog::Accepted) return;
    const CsvImportResult result = DatabaseManager::instance()->importStudentsCsv(
        dialog.csvText(), Prompts::instance()->progress(this, QStringLiteral("Importing Learners"),
                                                        QStringLiteral("Importing learners...")));
    refreshTable();
    // The import only ever adds learners; a file refused whole had no row read, so none is
    // counted as skipped.
    const QString summary = result.refused
                                ? QStringLiteral("No records imported: the file was refused as a whole.")
                                : QStringLiteral("Records Imported: %1\nSkipped Rows: %2")
                                      .arg(result.imported)
                                      .arg(result.skipped);
    showImportResult(this, QStringLiteral("Student CSV Import Complete"), summary, result.messages);
}

void StudentsPage::onAssignSeniorPathway() {
    if (!checkMayChangeLearners()) return;
    DatabaseManager *dbm = DatabaseManager::instance();
    const StudentRecord selected = selectedStudent();
    QList<StudentRecord> learners = displayedStudents();
    StudentRecord preselected = selected;
    if (learners.isEmpty()) {
        // Nothing listed: every learner the user may reach, none of them chosen beforehand.
        const Fetched<QList<StudentRecord>> reached =
            dbm->fetchStudentsForUser(dbm->currentUser(), QString(), QString(), QString(), QString());
        if (unreadWarned(this, reached, QStringLiteral("learner register"))) return;
        learners = reached.value();
        preselected = StudentRecord();
    }
    SeniorPathwayDialog dialog(learners, preselected, this);
    if (Prompts::instance()->exec(&dialog) != QDialog::Accepted) return;
    const StudentRecord saved = dialog.savedLearner();
    if (saved.id <= 0) return;
    refreshTable();
    Prompts::instance()->information(
        this, QStringLiteral("Pathway Updated"),
        QStringLiteral("%1 (%2) assigned to:\n%3").arg(saved.full_name, saved.admission_no, saved.pathway));
}

bool StudentsPage::runAction(const QString &action, const QString &argument) {
    Q_UNUSED(argument);
    if (action != QLatin1String(PageAction::kEnrolLearner)) return false;
    openStudentProfileDialog(StudentRecord());
    return true;
}

} // namespace quellora
