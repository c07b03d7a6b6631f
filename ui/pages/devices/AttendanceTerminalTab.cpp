#include "ui/pages/devices/AttendanceTerminalTab.h"

#include "core/database/DatabaseManager.h"
#include "core/database/DeskSessionMark.h"
#include "core/database/SqlQuery.h"
#include "core/devices/DeviceStore.h"
#include "core/util/Clock.h"
#include "devices/biometrics/BiometricDeviceManager.h"
#include "ui/pages/devices/HardwareTabParts.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RegisterPager.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/ThemeTokens.h"
#include "ui/widgets/UnreadRecords.h"
#include "ui/widgets/WaitGuard.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace quellora {

using namespace hardware;

namespace {

constexpr int kPunchRows = 100;
// The learners and enrolments whose codes the check-in box offers.
constexpr int kSamples = 5;
constexpr int kActionColumn = 6;

// The action cell's colours, as tokens of the theme; none for an action that changed nothing.
std::pair<const char *, const char *> actionColours(const QString &action) {
    if (action.startsWith(QLatin1String("CORRECTED_"))) return {"punch-corrected", "punch-corrected-ink"};
    if (action == QLatin1String("MARKED_PRESENT")) return {"punch-present", "punch-present-ink"};
    if (action == QLatin1String("MARKED_LATE")) return {"punch-late", "punch-late-ink"};
    return {nullptr, nullptr};
}

} // namespace

AttendanceTerminalTab::AttendanceTerminalTab(QWidget *parent) : PageTab(parent) {
    QVBoxLayout *layout = tabLayout(this);

    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("CardFrame"));
    card->setProperty("class", QStringLiteral("ContentCard"));
    auto *cardLayout = new QVBoxLayout(card);

    // Filled by the first read, from the settings the sync stores.
    m_terminalHostField = new QLineEdit(card);
    m_terminalHostField->setObjectName(QStringLiteral("terminalHostField"));
    m_terminalHostField->setPlaceholderText(QStringLiteral("e.g. 192.168.1.50"));
    m_terminalHostField->setMinimumWidth(120);
    m_terminalHostField->setMaximumWidth(180);
    m_terminalPortField = new QLineEdit(card);
    m_terminalPortField->setObjectName(QStringLiteral("terminalPortField"));
    m_terminalPortField->setMinimumWidth(68);
    m_terminalPortField->setMaximumWidth(90);
    auto *sync = namedButton(QStringLiteral("Connect && Sync Attendance Terminal"), "PrimaryButton", card);
    connect(sync, &QPushButton::clicked, this, &AttendanceTerminalTab::onSyncZkTecoTerminal);
    m_syncButton = sync;
    cardLayout->addWidget(makeFlowContainer(
        {labelledRow({new QLabel(QStringLiteral("<b>Terminal Host/IP:</b>"), card), m_terminalHostField,
                      new QLabel(QStringLiteral("<b>Port:</b>"), card), m_terminalPortField},
                     card),
         sync},
        card, 8, 8));

    m_checkInBox = sampleBox(12, 160, QStringLiteral("Enter PIN, Card ID, or Adm No"), card);
    m_checkInBox->setObjectName(QStringLiteral("checkInBox"));
    m_verificationBox = new QComboBox(card);
    m_verificationBox->setObjectName(QStringLiteral("verificationBox"));
    m_verificationBox->addItems({QStringLiteral("FINGERPRINT"), QStringLiteral("RFID_CARD"),
                                 QStringLiteral("FACE"), QStringLiteral("QR_BARCODE")});
    // The time typed is the time stored: a plain time box keeps the digits of a key typed over
    // part of a section and moves on, so "09:05" typed at 07:48 could be stored as another time.
    m_checkInTimeField = new CheckedTimeEdit(card);
    m_checkInTimeField->setObjectName(QStringLiteral("checkInTimeField"));
    m_checkInTimeField->setDisplayFormat(QStringLiteral("HH:mm"));
    m_checkInTimeField->setTime(QTime(7, 48));
    auto *record =
        namedButton(QStringLiteral("Record Check-In && Reconcile Attendance"), "SecondaryButton", card);
    connect(record, &QPushButton::clicked, this, &AttendanceTerminalTab::onSimulateBiometricPunch);
    cardLayout->addWidget(makeFlowContainer(
        {labelledRow({new QLabel(QStringLiteral("<b>Check-In PIN / ID:</b>"), card), m_checkInBox}, card),
         m_verificationBox,
         labelledRow({plainLabel(QStringLiteral("Time:"), card), m_checkInTimeField}, card), record},
        card, 8, 8));
    layout->addWidget(card);

    // Every column stretches into the room left; the matched learner joined to an admission
    // number is a name: whole up to 40 characters, a longer one whole in its tooltip.
    m_punchTable = makeRecordTableWidget({{QStringLiteral("Check-In Time")},
                                          {QStringLiteral("Attendance Terminal"), ColumnFit::Name},
                                          {QStringLiteral("User PIN / Card ID"), ColumnFit::Code},
                                          {QStringLiteral("Method")},
                                          {QStringLiteral("Matched Learner"), ColumnFit::Name},
                                          {QStringLiteral("Match Confidence")},
                                          {QStringLiteral("Attendance Action")},
                                          {QStringLiteral("Reconciliation Notes"), ColumnFit::Text}},
                                         ShareRoomAmongColumns, this);
    m_punchTable->setObjectName(QStringLiteral("punchTable"));
    layout->addWidget(m_punchTable, 1);
    // A terminal keeps years of punches: the log is read a page at a time.
    m_pager = new RegisterPager({kPunchRows}, kPunchRows, this);
    m_pager->setObjectName(QStringLiteral("punchPager"));
    connect(m_pager, &RegisterPager::pageChanged, this, &AttendanceTerminalTab::refreshPunchLogTable);
    layout->addWidget(m_pager);
}

void AttendanceTerminalTab::refreshTab() {
    refreshTerminalFields();
    refreshCheckInSamples();
    refreshPunchLogTable();
}

void AttendanceTerminalTab::refreshTerminalFields() {
    // An address that could not be read leaves the fields as they are, never the default port.
    const Fetched<BiometricDeviceManager::TerminalEndpoint> endpoint =
        BiometricDeviceManager::instance()->terminalEndpoint();
    if (!endpoint.ok()) return;
    const QString &host = endpoint.value().host;
    if (m_terminalHostField->text().trimmed().isEmpty() && !host.isEmpty())
        m_terminalHostField->setText(host);
    m_terminalPortField->setText(QString::number(endpoint.value().port));
}

void AttendanceTerminalTab::refreshCheckInSamples() {
    DatabaseManager *database = DatabaseManager::instance();
    QStringList samples;
    // Only suggestions to type from: those that could not be read are left out, and the log
    // below says what failed.
    const Fetched<QList<LearnerCode>> learners = database->devices().fetchLearnerCodes(kSamples);
    for (const LearnerCode &learner : learners.ok() ? learners.value() : QList<LearnerCode>())
        samples << learner.admission_no;
    const Fetched<QList<BiometricEnrollmentRecord>> enrolments =
        database->devices().fetchBiometricEnrollments(QString(), kSamples);
    for (const BiometricEnrollmentRecord &enrolment :
         enrolments.ok() ? enrolments.value() : QList<BiometricEnrollmentRecord>())
        if (!enrolment.device_user_id.isEmpty()) samples << enrolment.device_user_id;
    showChoices(m_checkInBox, samples);
}

void AttendanceTerminalTab::refreshPunchLogTable() {
    DatabaseManager *database = DatabaseManager::instance();
    const auto read = [&] {
        return database->fetchBiometricPunchLogPage({m_pager->offset(), m_pager->pageSize()});
    };
    Fetched<RecordPage<BiometricPunchLogRecord>> page = read();
    if (unreadWarned(this, page, QStringLiteral("punch log"))) return;
    // The log got shorter than the page shown (a restore): the last page instead.
    if (m_pager->setTotal(page.value().total)) {
        page = read();
        if (unreadWarned(this, page, QStringLiteral("punch log"))) return;
    }
    m_punches = std::move(page).value().rows;
    const auto cells = [](const BiometricPunchLogRecord &p) {
        return QStringList{p.punch_timestamp,
                           p.device_name,
                           p.device_user_id,
                           p.verify_mode,
                           p.mapped_person_id > 0
                               ? QStringLiteral("%1 (%2)").arg(p.mapped_name, p.mapped_code)
                               : QStringLiteral("Unmapped"),
                           QStringLiteral("%1 (%2%)").arg(p.match_strategy).arg(p.confidence_pct),
                           p.attendance_action,
                           p.notes};
    };
    fillTable(m_punchTable, m_punches, cells, [this] {
        for (int row = 0; row < m_punches.size(); ++row) {
            const auto [ground, ink] = actionColours(m_punches.at(row).attendance_action);
            if (!ground) continue;
            QTableWidgetItem *cell = m_punchTable->item(row, kActionColumn);
            cell->setBackground(themeColour(ground));
            cell->setForeground(themeColour(ink));
        }
    });
}

void AttendanceTerminalTab::showNewestPunches() {
    // What the user just logged is on the first page, whichever page was shown.
    m_pager->rewind();
    refreshPunchLogTable();
    emit punchesShown();
}

void AttendanceTerminalTab::onSyncZkTecoTerminal() {
    const QString host = m_terminalHostField->text().trimmed();
    if (host.isEmpty()) {
        Prompts::instance()->information(
            this, QStringLiteral("Attendance Terminal"),
            QStringLiteral("Enter the IP address or hostname of your attendance terminal first."));
        return;
    }
    bool ok = false;
    const uint typed = m_terminalPortField->text().toUInt(&ok);
    const quint16 port = ok && typed >= 1 && typed <= 65535 ? quint16(typed) : quint16(4370);
    DatabaseManager *database = DatabaseManager::instance();
    database->setSetting(QStringLiteral("biometric_terminal_host"), host);
    database->setSetting(QStringLiteral("biometric_terminal_port"), QString::number(port));
    const QPointer<AttendanceTerminalTab> self(this);
    const DeskSessionMark session;
    QString message;
    {
        // The sync waits for the terminal with the window's events running.
        const WaitGuard wait({m_syncButton});
        BiometricDeviceManager::instance()->syncAttendanceTerminal(host, port, &message);
    }
    // Signed out while the terminal was waited for: its outcome is not the next user's.
    if (!self || !session.live()) return;
    showNewestPunches();
    Prompts::instance()->information(this, QStringLiteral("Attendance Terminal Sync"), message);
}

void AttendanceTerminalTab::onSimulateBiometricPunch() {
    const QString userId = m_checkInBox->currentText().trimmed();
    if (userId.isEmpty()) {
        Prompts::instance()->information(
            this, QStringLiteral("Record Check-In"),
            QStringLiteral("Enter a terminal PIN, card number, or admission number."));
        return;
    }
    // The time typed is the time stored, or nothing is.
    if (!checkTypedFigure(m_checkInTimeField, this)) return;
    const QDateTime when(Clock::currentDate(), m_checkInTimeField->time());
    const QString endpoint = QStringLiteral("%1:%2").arg(m_terminalHostField->text().trimmed(),
                                                         m_terminalPortField->text().trimmed());
    QString failure;
    const FailureWatch punching;
    const BiometricPunchLogRecord record = BiometricDeviceManager::instance()->processBiometricPunch(
        QStringLiteral("Attendance Terminal"), endpoint, userId, m_verificationBox->currentText(), when,
        QString(), {}, &failure);
    const Failure punched = punching.failure(failure);
    showNewestPunches();
    if (!failure.isEmpty()) {
        Prompts::instance()->critical(this, QStringLiteral("Check-In Not Recorded"),
                                      BiometricDeviceManager::punchNotRecordedText(record, punched));
        return;
    }
    Prompts::instance()->information(
        this, QStringLiteral("Check-In Recorded"),
        QStringLiteral("Learner: %1 (%2)\nMatch Method: %3 (%4%)\nAction: %5\nNotes: %6")
            .arg(record.mapped_name, record.mapped_code, record.match_strategy)
            .arg(record.confidence_pct)
            .arg(record.attendance_action, record.notes));
}

} // namespace quellora
