#include "ui/pages/audit/AuditTrailPage.h"

#include "core/database/DatabaseManager.h"
#include "core/util/Csv.h"
#include "core/util/Files.h"
#include "ui/widgets/ColumnFit.h"
#include "ui/widgets/PageFrame.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RecordTableModel.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/TypedSearch.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>

namespace quellora {

namespace {

using Entry = AuditLogRecord;

QList<RecordColumn<Entry>> entryColumns() {
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    return {
        {QStringLiteral("Time"), [](const Entry &e) { return e.created_at; }, ColumnFit::Content, nullptr,
         left},
        {QStringLiteral("User"), [](const Entry &e) { return e.actor; }, ColumnFit::Name, nullptr, left},
        {QStringLiteral("Action"), [](const Entry &e) { return e.action; }, ColumnFit::Code, nullptr, left},
        {QStringLiteral("Details"), [](const Entry &e) { return e.details; }, ColumnFit::Text, nullptr, left},
    };
}

QLabel *plainLabel(const QString &text, const char *role, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    setStyleRole(label, role);
    return label;
}

} // namespace

QString auditLine(const AuditLogRecord &entry) {
    // One pass, so a "%2" inside an actor's name or the details stays as written.
    return QStringLiteral("[%1] %2 \u2014 %3: %4")
        .arg(entry.created_at, entry.actor, entry.action, entry.details);
}

AuditTrailPage::AuditTrailPage(QWidget *parent) : Page(parent) {
    buildUi();
    refreshAuditLog();
}

void AuditTrailPage::buildUi() {
    QScrollArea *scroll =
        makePageScroll(this, "dashboardScroll", "dashboardContent", QMargins(20, 18, 20, 24), 16);
    QWidget *content = scroll->widget();
    auto *layout = static_cast<QVBoxLayout *>(content->layout());

    layout->addWidget(plainLabel(QStringLiteral("School Activity Log"), "dashboardTitle", content));
    layout->addWidget(
        plainLabel(QStringLiteral("Record of logins, student updates, fee payments, and system changes"),
                   "dashboardSubtitle", content));

    auto *badge = new QLabel(QStringLiteral("Principal / Admin Access"), content);
    badge->setTextFormat(Qt::PlainText);
    setStyleRole(badge, "chip");
    layout->addWidget(makeFlowContainer({badge}, content, 8, 6));

    auto *toolBar = new QFrame(content);
    setStyleRole(toolBar, "filterCard");
    auto *toolLayout = new QVBoxLayout(toolBar);
    toolLayout->setContentsMargins(8, 8, 8, 8);
    toolLayout->setSpacing(8);
    m_searchBox = new QLineEdit(toolBar);
    m_searchBox->setObjectName(QStringLiteral("auditSearch"));
    // Wide enough for its whole placeholder; the flow wraps the buttons below it on a narrow page.
    m_searchBox->setMinimumWidth(360);
    m_searchBox->setPlaceholderText(
        QStringLiteral("Filter activity log by staff member, action, or keyword..."));
    searchWhenTypingPauses(m_searchBox, this, [this] { onSearchChanged(m_searchBox->text()); });
    auto *verify = makeStyledButton(QStringLiteral("Verify Activity Log"), nullptr, toolBar);
    auto *refresh = makeStyledButton(QStringLiteral("Refresh"), "SecondaryButton", toolBar);
    auto *exportCsv = makeStyledButton(QStringLiteral("Export CSV"), "SuccessButton", toolBar);
    connect(verify, &QPushButton::clicked, this, &AuditTrailPage::onVerifyAuditLog);
    connect(refresh, &QPushButton::clicked, this, &AuditTrailPage::refreshAuditLog);
    connect(exportCsv, &QPushButton::clicked, this, &AuditTrailPage::onExportAuditLog);
    toolLayout->addWidget(makeFlowContainer({m_searchBox, verify, refresh, exportCsv}, toolBar, 8, 8));
    layout->addWidget(toolBar);

    auto *card = new QFrame(content);
    card->setProperty("class", QStringLiteral("ContentCard"));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 14, 16, 16);
    cardLayout->setSpacing(10);
    cardLayout->addWidget(plainLabel(QStringLiteral("Recent Activity"), "paneHeading", card));
    m_model = new RecordTableModel<Entry>(entryColumns(), this);
    m_activityTable = makeRecordTable(m_model, QStringLiteral("activityTable"), card);
    m_activityTable->setWordWrap(true);
    m_activityTable->setMinimumHeight(480);
    fitColumnsToView(m_activityTable, 3);
    cardLayout->addWidget(m_activityTable, 1);
    layout->addWidget(card, 1);
}

QStringList AuditTrailPage::shownLines() const {
    QStringList lines;
    for (const Entry &entry : m_model->records())
        lines << auditLine(entry);
    return lines;
}

void AuditTrailPage::refreshAuditLog() {
    noteRead();
    m_loadedEntries = DatabaseManager::instance()->fetchAuditLogs(kLoadLimit);
    m_loadedLines.clear();
    m_loadedLines.reserve(m_loadedEntries.size());
    for (const Entry &entry : std::as_const(m_loadedEntries))
        m_loadedLines << auditLine(entry);
    onSearchChanged(m_searchBox ? m_searchBox->text() : QString());
}

void AuditTrailPage::onSearchChanged(const QString &query) {
    const QString needle = query.trimmed().toLower();
    QList<Entry> shown;
    shown.reserve(m_loadedEntries.size());
    for (qsizetype i = 0; i < m_loadedLines.size(); ++i)
        if (needle.isEmpty() || m_loadedLines.at(i).toLower().contains(needle))
            shown << m_loadedEntries.at(i);
    m_model->setRecords(std::move(shown));
}

void AuditTrailPage::onVerifyAuditLog() {
    int checked = 0;
    int brokenId = 0;
    Prompts *prompts = Prompts::instance();
    if (DatabaseManager::instance()->verifyAuditChain(&checked, &brokenId)) {
        prompts->information(
            this, QStringLiteral("Activity Log Verified"),
            QStringLiteral("Verification complete: all %1 activity log entries are intact and "
                           "have not been altered.")
                .arg(checked));
        return;
    }
    prompts->warning(
        this, QStringLiteral("Activity Log Discrepancy Found"),
        QStringLiteral("A modification outside the normal application workflow was detected around "
                       "activity record #%1 (checked %2 records).")
            .arg(brokenId)
            .arg(checked));
}

void AuditTrailPage::onExportAuditLog() {
    const QString path = Prompts::instance()->saveFileName(this, QStringLiteral("Export Activity Log"),
                                                           QStringLiteral("activity_log.csv"),
                                                           QStringLiteral("CSV Files (*.csv)"));
    if (path.isEmpty()) return;

    QString text = QStringLiteral("Entry\n");
    for (const QString &line : std::as_const(m_loadedLines))
        text += csvQuote(line) + QLatin1Char('\n');
    if (!writeFileAtomically(path, text.toUtf8())) {
        Prompts::instance()->warning(this, QStringLiteral("Export Failed"),
                                     QStringLiteral("Could not write to file: %1").arg(path));
        return;
    }
    Prompts::instance()->information(this, QStringLiteral("Export Complete"),
                                     QStringLiteral("Exported %1 activity log entries to %2")
                                         .arg(QString::number(m_loadedLines.size()), path));
}

} // namespace quellora
