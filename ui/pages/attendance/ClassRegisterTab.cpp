#include "ui/pages/attendance/ClassRegisterTab.h"

#include "core/attendance/AttendanceStore.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DatabaseManager.h"
#include "core/database/DeskSessionMark.h"
#include "core/util/Clock.h"
#include "devices/biometrics/BiometricDeviceManager.h"
#include "ui/pages/attendance/ClassRegisterModel.h"
#include "ui/widgets/ColumnFit.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RegisterFilters.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"
#include "ui/widgets/WaitGuard.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace quellora {

namespace {

const QString kAllGrades = QStringLiteral("All Grades");

QWidget *labelledField(const QString &label, QWidget *field, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *text = new QLabel(label, row);
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text);
    layout->addWidget(field, 1);
    return row;
}

} // namespace

ClassRegisterTab::ClassRegisterTab(QWidget *parent) : PageTab(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    // The sync button carries its class's name only as its object name: it keeps the plain look.
    m_syncButton = new QPushButton(glyphText(0xF577, QStringLiteral("Sync Biometric Gate")), this);
    m_syncButton->setObjectName(QStringLiteral("PrimaryButton"));
    m_syncButton->setCursor(Qt::PointingHandCursor);
    connect(m_syncButton, &QPushButton::clicked, this, &ClassRegisterTab::onSyncBiometricGate);
    m_markAllButton =
        makeStyledButton(glyphText(0xF058, QStringLiteral("Mark All Present")), "SecondaryButton", this);
    connect(m_markAllButton, &QPushButton::clicked, this, &ClassRegisterTab::onMarkAllPresent);
    m_saveButton = makeStyledButton(QStringLiteral("Save Register"), "SuccessButton", this);
    connect(m_saveButton, &QPushButton::clicked, this, &ClassRegisterTab::onSaveRegister);
    layout->addWidget(makeFlowContainer({m_syncButton, m_markAllButton, m_saveButton}, this, 8, 8));

    // A burst of punches (a sync) marks the register stale once per punch; the read comes once,
    // after the burst, and only while the register is on screen.
    connect(BiometricDeviceManager::instance(), &BiometricDeviceManager::punchProcessed, this,
            [this] { markStale(); });

    m_gradeFilter = new QComboBox(this);
    m_gradeFilter->setObjectName(QStringLiteral("gradeFilter"));
    m_gradeFilter->addItem(kAllGrades);
    m_gradeFilter->addItems(CurriculumRegistry::instance()->mergedGradeLevels());
    m_gradeFilter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(m_gradeFilter, &QComboBox::currentTextChanged, this, [this] { refresh(); });
    markRegisterFilter(m_gradeFilter);
    m_registerDate = makeDateBox(Clock::currentDate(), "registerDate", this);
    m_registerDate->setAccessibleName(QStringLiteral("Register Date"));
    m_registerDate->setMinimumDate(QDate(100, 1, 1));
    m_registerDate->setMaximumDate(QDate(9999, 12, 31));
    connect(m_registerDate, &QDateEdit::dateChanged, this, [this] { refresh(); });
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("registerSummary"));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    QFont bold = m_summary->font();
    bold.setBold(true);
    m_summary->setFont(bold);
    // Wide enough for a school's whole register on one line; it wraps only on a narrow window.
    m_summary->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(
                                   QStringLiteral("Present/Late: 0000 / 0000 (100.0%), 0000 not yet taken")) +
                               4);
    layout->addWidget(
        makeFlowContainer({labelledField(QStringLiteral("Class / Grade:"), m_gradeFilter, this),
                           labelledField(QStringLiteral("Date:"), m_registerDate, this), m_summary},
                          this, 10, 6));

    m_model = new ClassRegisterModel(this);
    m_registerTable = makeRecordTable(m_model, QStringLiteral("registerTable"), this);
    (new ClassRegisterDelegate(m_registerTable))->editInPlace(m_registerTable);
    fitColumnsToView(m_registerTable, ClassRegisterModel::RemarksColumn);
    layout->addWidget(m_registerTable, 1);
}

const QList<AttendanceRecord> &ClassRegisterTab::registerRows() const {
    return m_model->records();
}

void ClassRegisterTab::refreshTab() {
    DatabaseManager *dbm = DatabaseManager::instance();
    const QString remembered = m_gradeFilter->currentText();
    // Grades that could not be read leave the choices as they were, never the curricula's list.
    const Fetched<QStringList> grades = dbm->fetchHeldGradeLevels();
    if (!unreadWarned(this, grades, QStringLiteral("grade list"))) {
        // Rebuilding the list must not read the register a second time.
        const QSignalBlocker quiet(m_gradeFilter);
        m_gradeFilter->clear();
        m_gradeFilter->addItem(kAllGrades);
        m_gradeFilter->addItems(grades.value());
        const int kept = remembered.isEmpty()
                             ? -1
                             : m_gradeFilter->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
        m_gradeFilter->setCurrentIndex(std::max(kept, 0));
    }

    const QString date = m_registerDate->date().toString(Qt::ISODate);
    const Fetched<QList<AttendanceRecord>> read =
        dbm->fetchAttendanceRegisterForUser(dbm->currentUser(), m_gradeFilter->currentText(), date);
    m_model->load(read.ok() ? read.value() : QList<AttendanceRecord>());
    // A register that could not be read has no count: "0 / 0" would read as a class of nobody,
    // and saving it would record a register of nobody.
    m_summary->setToolTip(read.why());
    m_saveButton->setEnabled(read.ok());
    if (!read.ok()) {
        m_summary->setText(QStringLiteral("The register could not be read. Please try again."));
        return;
    }

    // Counted as loaded: choices made since count only once they are saved and read again. Only
    // what is stored counts: a learner nobody has taken yet is neither present nor absent.
    int counted = 0;
    int taken = 0;
    for (const AttendanceRecord &row : m_model->records()) {
        if (!row.taken) continue;
        ++taken;
        if (row.status == QLatin1String("Present") || row.status == QLatin1String("Late")) ++counted;
    }
    const int untaken = int(m_model->records().size()) - taken;
    // Nothing stored has no rate: "100.0%" would read as a full class present.
    QString summary = taken == 0 ? QStringLiteral("Present/Late: 0 / 0")
                                 : QStringLiteral("Present/Late: %1 / %2 (%3%)")
                                       .arg(counted)
                                       .arg(taken)
                                       .arg(counted * 100.0 / double(taken), 0, 'f', 1);
    if (untaken > 0) summary += QStringLiteral(", %1 %2").arg(untaken).arg(notYetTakenText());
    m_summary->setText(summary);
}

void ClassRegisterTab::dropUserResults() {
    const QSignalBlocker quiet(m_registerDate);
    m_registerDate->setDate(Clock::currentDate());
}

void ClassRegisterTab::onMarkAllPresent() {
    m_model->markAllPresent();
}

void ClassRegisterTab::onSaveRegister() {
    // The register is saved for the date typed, or not at all: text that is no date is refused
    // here, and the store refuses a day that has not come.
    if (!checkTypedFigure(m_registerDate, this)) return;
    const QString date = m_registerDate->date().toString(Qt::ISODate);
    // Refused here as well, so a class of nobody is not saved for that day either.
    if (const QString refusal = attendanceDateRefusal(date); !refusal.isEmpty()) {
        Prompts::instance()->warning(this, QStringLiteral("Register Not Saved"), refusal);
        return;
    }
    QString error;
    const QList<AttendanceRecord> marked = m_model->markedRegister(date);
    // Learners still not yet taken are not saved as anything: the save says so.
    const int untaken = m_model->notYetTaken();
    const QString untakenNote =
        untaken == 0 ? QString()
                     : QStringLiteral("\n\n%1 learner(s) not yet taken were left unmarked.").arg(untaken);
    if (!DatabaseManager::instance()->saveAttendanceRegister(marked, &error)) {
        // Nothing is read again: the choices stay on screen to be saved once the cause is gone.
        Prompts::instance()->critical(this, QStringLiteral("Error"), error);
        return;
    }
    refreshAfterPosting();
    Prompts::instance()->information(
        this, QStringLiteral("Attendance Saved"),
        QStringLiteral("Saved attendance register for %1 learners.").arg(marked.size()) + untakenNote);
}

void ClassRegisterTab::onSyncBiometricGate() {
    const QPointer<ClassRegisterTab> self(this);
    const DeskSessionMark session;
    QString summary;
    {
        const WaitGuard wait({m_syncButton, m_markAllButton, m_saveButton});
        BiometricDeviceManager::instance()->syncConfiguredTerminal(&summary);
    }
    // Signed out while the terminal was waited for: its summary is not the next user's.
    if (!self || !session.live()) return;
    refreshAfterPosting();
    Prompts::instance()->information(this, QStringLiteral("Biometric Sync & Auto-Correction"), summary);
}

} // namespace quellora
