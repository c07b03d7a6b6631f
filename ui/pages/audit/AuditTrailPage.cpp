/*
 * Shows the activity log as wrapped lines, searches it, checks its hash chain and exports it to
 * CSV. Two reads feed the page: refreshAuditLog() loads the newest entries into m_loadedLines for
 * the export, and readShownPage() asks the audit trail for the rows that the search text and the
 * pager choose and puts them in m_model. A refresh ends with the page read, while a new search or
 * a turned page runs the page read alone, so the export does not follow the search. A failed read
 * is carried as a failure, so that it is not taken for an empty log.
 */
#include "ui/pages/audit/AuditTrailPage.h"

#include "core/audit/AuditTrail.h"
#include "core/database/DatabaseManager.h"
#include "core/util/Csv.h"
#include "core/util/Files.h"
#include "ui/widgets/PageFrame.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RecordTableModel.h"
#include "ui/widgets/RegisterFilters.h"
#include "ui/widgets/RegisterPager.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/TypedSearch.h"
#include "ui/widgets/UnreadRecords.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quellora {

namespace {

using Entry = AuditLogRecord;

// One column, the entry's line: the list shows it as the log reads and exports it.
QList<RecordColumn<Entry>> entryColumns() {
    return {{QStringLiteral("Entry"), [](const Entry &e) { return auditLine(e); }, ColumnFit::Text}};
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

// The widgets must exist before the first load: refreshAuditLog() ends in readShownPage(), which
// uses the pager, the notice and the model without null checks.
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
    badge->setObjectName(QStringLiteral("accessBadge"));
    setStyleRole(badge, "chip", "danger");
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
    markRegisterFilter(m_searchBox);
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
    m_unreadNotice = plainLabel(QString(), "dashboardSubtitle", card);
    m_unreadNotice->setObjectName(QStringLiteral("activityUnread"));
    m_unreadNotice->hide();
    cardLayout->addWidget(m_unreadNotice);
    m_model = new RecordTableModel<Entry>(entryColumns(), this);
    m_activityList = new QListView(card);
    m_activityList->setObjectName(QStringLiteral("activityList"));
    setStyleRole(m_activityList, "activityList");
    m_activityList->setModel(m_model);
    // Word wrap, no eliding and no sideways scroll bar work together: a long entry takes several
    // lines instead of being cut. Adjust lays the items out again when the width changes, and
    // scrolling by pixel lets a tall entry be read to its end.
    m_activityList->setWordWrap(true);
    m_activityList->setTextElideMode(Qt::ElideNone);
    m_activityList->setResizeMode(QListView::Adjust);
    m_activityList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_activityList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_activityList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_activityList->setMinimumHeight(480);
    cardLayout->addWidget(m_activityList, 1);
    // One page size is offered, the same 250 as the load limit. With 600 matches the pages hold
    // 250, 250 and 100 entries.
    m_pager = new RegisterPager({kLoadLimit}, kLoadLimit, card);
    m_pager->setObjectName(QStringLiteral("activityPager"));
    connect(m_pager, &RegisterPager::pageChanged, this, &AuditTrailPage::readShownPage);
    cardLayout->addWidget(m_pager);
    layout->addWidget(card, 1);
}

// Formats the model's records again instead of filtering m_loadedLines, because a search or a
// later page can show entries older than the last load holds.
QStringList AuditTrailPage::shownLines() const {
    QStringList lines;
    for (const Entry &entry : m_model->records())
        lines << auditLine(entry);
    return lines;
}

// The old lines are cleared before the fetch, so a failed load leaves m_loadedLines empty with
// m_loadFailure set, while an empty log leaves both empty. The export relies on that difference.
void AuditTrailPage::refreshAuditLog() {
    noteRead();
    m_loadedLines.clear();
    const Fetched<QList<Entry>> load = DatabaseManager::instance()->fetchAuditLogs(kLoadLimit);
    m_loadFailure = load.failure();
    if (load.ok()) {
        m_loadedLines.reserve(load.value().size());
        for (const Entry &entry : load.value())
            m_loadedLines << auditLine(entry);
    }
    readShownPage();
}

void AuditTrailPage::onSearchChanged(const QString &query) {
    if (m_searchBox && m_searchBox->text() != query) {
        // Typed in by a caller: the box shows the search the list follows.
        const QSignalBlocker quiet(m_searchBox);
        // With its signals blocked, the box does not start the typing pause, which would read the
        // same page a second time.
        m_searchBox->setText(query);
    }
    // Rewound before the read: an offset of 250 kept from the old search would skip the first 250
    // matches of the new one.
    m_pager->rewind();
    readShownPage();
}

// Counts the matches, gives the pager the total, then reads the rows at the offset the pager has
// after that. A failed count skips the row read and hands its failure on as the page's, so both
// kinds are handled together below.
void AuditTrailPage::readShownPage() {
    // The search covers the whole trail, not only the page or the load shown.
    const AuditTrail trail = DatabaseManager::instance()->auditTrail();
    const QString needle = m_searchBox ? m_searchBox->text() : QString();
    // Counted first: a page beyond the last (the trail got shorter) moves back before the read.
    const Fetched<int> total = trail.countMatching(needle);
    if (total.ok()) m_pager->setTotal(total.value());
    Fetched<QList<Entry>> page = total.ok()
                                     ? trail.newestMatching(needle, m_pager->offset(), m_pager->pageSize())
                                     : failedAs<QList<Entry>>(total);
    // A log that could not be read is said so in place of the list, never shown as no activity.
    const Failure why = !m_loadFailure.isEmpty() ? m_loadFailure : page.failure();
    // The failure of the last load comes first and stays in the notice through later searches,
    // even when the page itself was read, until a refresh succeeds.
    m_unreadNotice->setText(why.isEmpty() ? QString()
                                          : unreadRecordsText(QStringLiteral("activity log"), why));
    m_unreadNotice->setVisible(!why.isEmpty());
    if (!page.ok()) m_pager->setTotal(0);
    m_model->setRecords(page.ok() ? std::move(page).value() : QList<Entry>());
}

// Checks the stored trail, whatever search or page is shown. There are three outcomes: an unread
// trail is reported and ends here, an intact chain gives the number of entries examined, and a
// broken one names the record where the check found the break.
void AuditTrailPage::onVerifyAuditLog() {
    Prompts *prompts = Prompts::instance();
    const Fetched<ChainCheck> check = DatabaseManager::instance()->verifyAuditChain();
    // A trail that could not be read was not found altered: it was not checked at all.
    if (unreadWarned(this, check, QStringLiteral("activity log"))) return;
    const ChainCheck &verdict = check.value();
    if (verdict.intact) {
        prompts->information(
            this, QStringLiteral("Activity Log Verified"),
            QStringLiteral("Verification complete: all %1 activity log entries are intact and "
                           "have not been altered.")
                .arg(verdict.examined));
        return;
    }
    prompts->warning(
        this, QStringLiteral("Activity Log Discrepancy Found"),
        QStringLiteral("A modification outside the normal application workflow was detected around "
                       "activity record #%1 (checked %2 records).")
            .arg(verdict.brokenId)
            .arg(verdict.examined));
}

// Writes m_loadedLines, so the file holds at most the 250 newest entries, and entries added since
// the last refresh are not in it. A cancelled file dialog gives an empty path and ends the export
// silently.
void AuditTrailPage::onExportAuditLog() {
    const QString path = Prompts::instance()->saveFileName(this, QStringLiteral("Export Activity Log"),
                                                           QStringLiteral("activity_log.csv"),
                                                           QStringLiteral("CSV Files (*.csv)"));
    if (path.isEmpty()) return;
    // What could not be read is not exported as a log of nothing.
    if (!m_loadFailure.isEmpty()) {
        warnUnreadRecords(this, QStringLiteral("activity log"), m_loadFailure);
        return;
    }

    QString text = QStringLiteral("Entry\n");
    // A line goes through csvQuote() because a comma in the details would otherwise split the
    // single column. Three loaded entries give a header and three rows.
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
