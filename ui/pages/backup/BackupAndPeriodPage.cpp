/*
 * Backs up, opens and restores the school's records and closes its terms and years, from a page of
 * four cards. Work that changes the open records follows one path: gather the input, run it
 * through DatabaseManager, then either show the error and stop, or refresh the page and emit
 * dataRestoredOrChanged. When the open database file was swapped, the messaging gateways reload
 * before that signal goes out. Closings and packages are counted before they run, so that a
 * question can name what will change. The next session is proposed from the stored one, and a
 * session that cannot be read leaves the fields empty.
 */
#include "ui/pages/backup/BackupAndPeriodPage.h"

#include "core/backup/BackupCounts.h"
#include "core/backup/BackupTarget.h"
#include "core/backup/PeriodClose.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SqlQuery.h"
#include "core/finance/FeeBillingStore.h"
#include "core/security/Vault.h"
#include "core/util/Clock.h"
#include "core/util/Files.h"
#include "services/messaging/CommunicationGatewayManager.h"
#include "ui/pages/backup/SchoolBackupRestore.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/LongWorkRunner.h"
#include "ui/widgets/PageFrame.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/ReadOffTheWindow.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSignalBlocker>

#include <functional>
#include <optional>

namespace quellora {

using namespace Qt::StringLiterals;

namespace {

const QString kBackupFilter = u"Quellora Encrypted Backup (*.qlabackup)"_s;
const QString kPackageFilter = u"Quellora Period-Closing Package (*.qlaclose)"_s;
// Compared with the kind in a file's header: applyPackage() refuses a file of another kind, and
// headerSummary() calls such a file a full backup.
const QString kPackageKind = u"PERIOD_CLOSE_DELTA"_s;
// Doubles as the sign of a year's end: offerClosingActions() takes a proposal of this term to mean
// that no later term of the year is left. The same text is an entry of the Next Term list, where
// onPeriodModeChanged() looks it up.
const QString kFirstTerm = u"Term 1"_s;

DatabaseManager *dbm() {
    return DatabaseManager::instance();
}

QString calendarYear() {
    return QString::number(Clock::currentDate().year());
}

// Two cases must be kept apart: a year that was not set falls back to the calendar year, while a
// setting that could not be read comes back as a failure. Callers test ok() before they use the
// value.
Fetched<QString> sessionYear() {
    return dbm()->getSetting(u"academic_year"_s, calendarYear());
}

Fetched<QString> sessionTerm() {
    return dbm()->getSetting(u"current_term"_s, kFirstTerm);
}

// A file name part from a school name that could not be read is the program's own word, never
// another school's.
QString schoolNamePart(const QString &unread) {
    const Fetched<QString> name = dbm()->getSetting(u"school_name"_s, unread);
    return name.ok() ? name.value() : unread;
}

// Plain text matters because these labels show school and file names taken from settings and
// backup files. Left to guess the format, a QLabel would render a name that looks like markup.
QLabel *makeText(const QString &text, const char *role, QWidget *parent, const char *tone = nullptr) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    setStyleRole(label, role, tone);
    return label;
}

QLineEdit *makePasswordBox(const QString &placeholder, const QString &name, QWidget *parent) {
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setEchoMode(QLineEdit::Password);
    box->setPlaceholderText(placeholder);
    return box;
}

// The caption of a check box, wrapped: a QCheckBox draws its text on one line, which a narrow
// column would cut off. Clicking it ticks the box, as clicking a box's own text does.
class CheckCaption : public QLabel {
public:
    // Keeps a plain pointer to the box without owning it; addCheck() gives both the same parent,
    // so they are destroyed together.
    CheckCaption(const QString &text, QCheckBox *box, QWidget *parent) : QLabel(text, parent), m_box(box) {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setCursor(Qt::PointingHandCursor);
        setStyleRole(this, "checkCaption");
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        // A release outside the caption does nothing, so a press can be taken back by dragging
        // away, as on a button. click() toggles the box and emits its signals as a mouse click
        // would, and has no effect while the box is disabled.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_box->click();
        QLabel::mouseReleaseEvent(event);
    }

private:
    QCheckBox *m_box;
};

// A check box and its wrapped caption in one row of the card.
QCheckBox *addCheck(QVBoxLayout *layout, const QString &text, bool checked, const QString &name,
                    QWidget *parent) {
    auto *box = new QCheckBox(parent);
    box->setObjectName(name);
    box->setChecked(checked);
    // The box carries no text of its own, so without this a screen reader would find no name for
    // it.
    box->setAccessibleName(text);
    setStyleRole(box, "paperCheck");
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(box, 0, Qt::AlignTop);
    row->addWidget(new CheckCaption(text, box, parent), 1);
    layout->addLayout(row);
    return box;
}

QVBoxLayout *cardLayout(QFrame *card) {
    // The cast rests on makePageFormCard() giving its card a QVBoxLayout; the build methods add
    // their rows through this pointer.
    return static_cast<QVBoxLayout *>(card->layout());
}

// Text from the settings or a package made fit to stand in a suggested file name: blanks
// collapsed, then each remaining one replaced (or dropped), then reduced to what a file name
// may safely hold.
QString namePart(const QString &text, const QString &blank) {
    // With an underscore as blank, "Hill  View School" becomes "Hill_View_School"; with an empty
    // blank, "Term 2" becomes "Term2". simplified() has to come first, or two spaces in a row
    // would give two underscores.
    return fileNamePart(text.simplified().replace(u' ', blank));
}

// What the closing card suggests. promote is the proposed state of its check box, which the person
// may still change, and is true when the proposal leads into a new year.
struct SessionProposal {
    QString year;
    QString term;
    bool promote = false;
};

// The session that follows the open one: the next term of the same year, or the first term of
// the next year when the year is being closed or the open term is the last.
const QString kAdvanceTerm = u"Advance to Next Term (Same Academic Year)"_s;

// closingAction is the data stored with the combo entry: 1 closes the year, another value advances
// a term. For the year 2030, action 0 turns Term 1 into Term 2 and Term 2 into Term 3, while Term
// 3, having neither digit, gives 2031, Term 1 and promotion. Action 1 gives that last result from
// whichever term is open.
SessionProposal proposeNextSession(int closingAction, const QString &year, const QString &term) {
    bool isNumber = false;
    const int number = year.toInt(&isNumber);
    // A year such as 2030/2031 fails toInt(), so the calendar year is counted up in its place and
    // closing the year still proposes a number. The sum is done in qint64 because adding 1 to the
    // largest int would overflow.
    if (closingAction == 1)
        return {QString::number(qint64(isNumber ? number : Clock::currentDate().year()) + 1), kFirstTerm,
                true};
    if (term.contains(u'1')) return {year, u"Term 2"_s, false};
    if (term.contains(u'2')) return {year, u"Term 3"_s, false};
    // A year that is not a number cannot be counted up here, so it stays as it is. next then
    // equals year, which leaves promotion off, and the person can type the new year.
    const QString next = isNumber ? QString::number(qint64(number) + 1) : year;
    return {next, kFirstTerm, next != year};
}

// Learners kept back named in a question or result; beyond them the activity log names every one.
constexpr qsizetype kKeptBackNamed = 30;

// Counts what a closing or package would change, off the window's thread with a progress
// window (at a large school the count reads every learner), for the question asked before it
// runs. Nothing when the person cancelled the count.
std::optional<Fetched<PeriodClosePreview>>
countShowingProgress(QWidget *parent, const QString &title,
                     const std::function<Fetched<PeriodClosePreview>()> &count) {
    // A package is read with the school's key, read here on the window's connection.
    const VaultKeyHold key;
    std::optional<Fetched<PeriodClosePreview>> counted;
    // The lambda fills counted by reference and returns false when the count was cancelled, so a
    // result that arrived all the same is dropped. An empty optional therefore means that there is
    // no count to act on, while a Fetched that is not ok means that the reading failed. Callers
    // stop silently on the first and handle the second themselves.
    const bool done =
        runShowingProgress(parent, title, u"Counting what it will change\u2026"_s, [&](const LongWork *work) {
            work->run([&] { counted = count(); });
            return !work->cancelled();
        });
    if (!done) return std::nullopt;
    return counted;
}

// "1 learner", "3 learners".
QString counted(int count, const QString &one, const QString &many) {
    // Zero takes the plural form: 0 learners, 1 learner, 2 learners.
    return u"%1 %2"_s.arg(QString::number(count), count == 1 ? one : many);
}

// What a closing will do, in numbers, asked before it runs: it changes every class at once.
// The paragraph a closing's question adds for the grades it would leave uninvoiced, so a
// bursar sees who the new term's billing misses before it runs, not after.
QString unbilledWarning(const QString &target, const QList<UnbilledGrade> &grades) {
    // No grades give no text, so the callers can add the result to their question without testing
    // the list.
    if (grades.isEmpty()) return {};
    return u"\n\nNo fee lines for %1, so these learners will not be invoiced: %2."_s.arg(
        target, unbilledGradesText(grades));
}

// The line a closing's result adds, after lead, for the grades it left uninvoiced.
QString unbilledLine(const PeriodCloseResult &result, const QString &lead) {
    // lead is added together with a line or not at all, so a closing with nothing to report leaves
    // no stray bullet or blank line.
    const QString line = notInvoicedText(result.target_term, result.target_year, result.unbilled_grades);
    return line.isEmpty() ? QString() : lead + line;
}

// Builds the question from the options the closing will run with and the figures its preview
// counted. A step the person left unticked is not listed, so the text promises no more than was
// chosen. Names of learners kept back and of grades without fee lines go below the list, since
// they can run long.
QString closingQuestion(const PeriodCloseOptions &options, const PeriodClosePreview &preview,
                        const QString &backupPath) {
    const QString target = u"%1 %2"_s.arg(options.target_term, options.target_year.trimmed());
    QStringList will;
    if (options.promote_classes) {
        will << u"promote %1 to the next grade and mark %2 Graduated"_s.arg(
            counted(preview.to_promote, u"learner"_s, u"learners"_s),
            counted(preview.to_graduate, u"final-year learner"_s, u"final-year learners"_s));
        // Said, so that promotions short of the school's learners are not taken for a fault.
        if (!preview.kept_back.isEmpty())
            will << u"keep %1 where they are, named below"_s.arg(
                counted(int(preview.kept_back.size()), u"learner"_s, u"learners"_s));
        will << u"move %1 to academic year %2"_s.arg(counted(preview.classes, u"class"_s, u"classes"_s),
                                                     options.target_year.trimmed());
    }
    if (options.batch_invoice_new_term)
        will << u"invoice up to %1 for %2"_s.arg(
            counted(preview.learners_to_invoice, u"active learner"_s, u"active learners"_s), target);
    if (options.close_active_gate_passes)
        will << u"close %1"_s.arg(counted(preview.gate_passes, u"open gate pass"_s, u"open gate passes"_s));
    QString text = u"Closing %1 %2 moves the whole school to %3."_s.arg(options.source_term,
                                                                        options.source_year, target);
    // The first bullet is written here and the rest come from the separator, so two steps give two
    // bullets. With no step chosen, the heading and the list are both left out.
    if (!will.isEmpty()) text += u" It will:\n\n\u2022 "_s + will.join(u"\n\u2022 "_s);
    text += unbilledWarning(target, preview.unbilled_grades);
    if (options.promote_classes && !preview.kept_back.isEmpty())
        text += u"\n\nThese learners will stay where they are:\n"_s +
                keptBackText(preview.kept_back, kKeptBackNamed);
    return text +
           u"\n\nA safety backup of the current data is written first to:\n%1\n\nProceed?"_s.arg(backupPath);
}

// The lines a closing's result adds, after lead, for the learners it kept where they were.
QString keptBackLine(const PeriodCloseResult &result, const QString &lead) {
    if (result.kept_back.isEmpty()) return {};
    // The count covers the whole list, while the names stop at kKeptBackNamed. With 42 kept back
    // the line says 42, names 30 and points to the activity log; with 30 or fewer that pointer is
    // left out.
    QString line = lead +
                   u"Learners kept where they are: %1\n"_s.arg(QString::number(result.kept_back.size())) +
                   keptBackText(result.kept_back, kKeptBackNamed);
    if (result.kept_back.size() > kKeptBackNamed)
        line += u"\n(Every one of them is named in the activity log.)"_s;
    return line;
}

QString orDefault(const QString &text, const QString &fallback) {
    return text.isEmpty() ? fallback : text;
}

// Describes a file from its header alone, so the person sees whose it is before a password is
// used. The eight values go in with one arg() call: in a chain of calls, a school name holding %3
// would have a later value put into it.
QString headerSummary(const VaultHeader &header) {
    const QString dash = u"\u2014"_s;
    return u"School: %1 (%2)\nSession: %3  \u2022  Academic Year %4\nActive Learners: %5  \u2022  Package: "
           "%6\nCreated: %7  \u2022  Password Required: %8"_s.arg(
               orDefault(header.school_name, u"Verified School"_s),
               orDefault(header.campus_name, u"Main Campus"_s), orDefault(header.current_term, dash),
               orDefault(header.academic_year, dash), learnerCountText(header),
               header.package_kind == kPackageKind ? u"Period-Closing Package"_s
                                                   : u"Full Encrypted School Backup"_s,
               orDefault(header.created_at, dash),
               header.password_protected ? u"Yes"_s : u"No (Quellora Vault Key)"_s);
}

} // namespace

// The cards are built before refreshBackupPage() runs, because it fills their labels and boxes
// without null checks. The sandbox banner starts hidden, and the same refresh decides whether it
// shows.
BackupAndPeriodPage::BackupAndPeriodPage(QWidget *parent) : Page(parent) {
    m_scrollArea = makePageScroll(this, "dashboardScroll", "dashboardContent", QMargins(18, 16, 18, 20), 14);
    m_scrollArea->setObjectName(u"backupScroll"_s);
    QWidget *content = m_scrollArea->widget();
    auto *layout = static_cast<QVBoxLayout *>(content->layout());
    layout->addWidget(makeText(u"Encrypted Backups & Term / Year Closing"_s, "pageTitle", content));
    layout->addWidget(makeText(u"Back up all school records into an encrypted file that only opens in Tavori "
                               "Code Quellora, safely close terms or academic years, and exchange offline "
                               "Period-Closing Packages."_s,
                               "dashboardSubtitle", content));

    m_sandboxBanner = new QFrame(content);
    m_sandboxBanner->setObjectName(u"sandboxBanner"_s);
    setStyleRole(m_sandboxBanner, "sandboxBanner");
    auto *banner = new QVBoxLayout(m_sandboxBanner);
    banner->setContentsMargins(14, 12, 14, 12);
    banner->setSpacing(8);
    m_bannerLabel = makeText(QString(), "sandboxBannerText", m_sandboxBanner);
    m_bannerLabel->setObjectName(u"bannerLabel"_s);
    banner->addWidget(m_bannerLabel);
    // The first two banner buttons run the same handlers as the buttons in cards 1 and 3, so they
    // take the password and the target session from the fields of those cards.
    QPushButton *saveUpdated =
        makeStyledButton(u"Save Updated Backup (.qlabackup)"_s, "GoldButton", m_sandboxBanner);
    connect(saveUpdated, &QPushButton::clicked, this, &BackupAndPeriodPage::onCreateEncryptedBackup);
    QPushButton *exportPackage =
        makeStyledButton(u"Export Period-Closing Package (.qlaclose)"_s, "SuccessButton", m_sandboxBanner);
    connect(exportPackage, &QPushButton::clicked, this, &BackupAndPeriodPage::onExportPeriodClosePackage);
    QPushButton *leave =
        makeStyledButton(u"Exit Sandbox && Return to My School"_s, "SecondaryButton", m_sandboxBanner);
    connect(leave, &QPushButton::clicked, this, &BackupAndPeriodPage::onExitSandbox);
    banner->addWidget(makeFlowContainer({saveUpdated, exportPackage, leave}, m_sandboxBanner, 8, 8));
    m_sandboxBanner->hide();
    layout->addWidget(m_sandboxBanner);

    // Cards 1 and 2 go in the left column, 3 and 4 in the right. When applyResponsiveLayout()
    // stacks the columns the left one comes first, so the cards still read from 1 to 4.
    m_cardColumns = new QBoxLayout(QBoxLayout::LeftToRight);
    m_cardColumns->setSpacing(14);
    auto *left = new QVBoxLayout;
    left->setSpacing(14);
    left->addWidget(buildBackupCard(content));
    left->addWidget(buildOpenCard(content));
    // The stretch takes up the spare height, so the cards of the shorter column keep to the top
    // instead of spreading out.
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->setSpacing(14);
    right->addWidget(buildClosingCard(content));
    right->addWidget(buildPackageCard(content));
    right->addStretch();
    m_cardColumns->addLayout(left, 1);
    m_cardColumns->addLayout(right, 1);
    layout->addLayout(m_cardColumns, 1);

    // Passed on as the base page's own signal, so code that knows this page as a Page also hears
    // of a restore or a closing.
    connect(this, &BackupAndPeriodPage::dataRestoredOrChanged, this, &Page::schoolDataChanged);
    // The counts follow the school's file while the page is shown, a burst of writes counted once.
    followSchoolFile(
        this, kFollowIntervalMs, [this] { return m_countedMark; }, [this] { countRecords(); });
    refreshBackupPage();
    applyResponsiveLayout();
}

// The status panel stays empty here and gets its text from showBackupStatus(). The two passwords
// are compared when the backup is requested, not while they are typed.
QFrame *BackupAndPeriodPage::buildBackupCard(QWidget *content) {
    QFrame *card = makePageFormCard(u"1. Back Up Complete School Data (.qlabackup)"_s, content);
    card->setProperty("card", 1);
    QVBoxLayout *layout = cardLayout(card);
    m_backupStatusLabel = makeText(QString(), "backupPanel", card, "ready");
    m_backupStatusLabel->setObjectName(u"backupStatus"_s);
    layout->addWidget(m_backupStatusLabel);
    layout->addWidget(makeText(u"Your backup file is encrypted exclusively for Tavori Code Quellora \u2014 "
                               "database viewers and other apps cannot read it. You may add a password below "
                               "for double protection."_s,
                               "backupNote", card));
    m_backupPasswordBox =
        makePasswordBox(u"Optional backup password (recommended)"_s, u"backupPassword"_s, card);
    layout->addLayout(makeFormField(u"Backup Password (Optional)"_s, m_backupPasswordBox, false));
    m_confirmationBox = makePasswordBox(u"Re-enter password to confirm"_s, u"confirmPassword"_s, card);
    layout->addLayout(makeFormField(u"Confirm Password"_s, m_confirmationBox, false));
    QPushButton *create = makeStyledButton(u"Create Encrypted Backup (.qlabackup)"_s, "GoldButton", card);
    connect(create, &QPushButton::clicked, this, &BackupAndPeriodPage::onCreateEncryptedBackup);
    layout->addWidget(makeFlowContainer({create}, card, 8, 8));
    return card;
}

// Choosing a file fills the summary and does nothing else; the sandbox and restore buttons act on
// the file remembered from then. They read the password box when their work runs, so the password
// can be typed after the file was chosen.
QFrame *BackupAndPeriodPage::buildOpenCard(QWidget *content) {
    QFrame *card = makePageFormCard(u"2. Open or Restore Backup File (.qlabackup)"_s, content);
    card->setProperty("card", 2);
    QVBoxLayout *layout = cardLayout(card);
    QPushButton *choose = makeStyledButton(u"Choose .qlabackup File..."_s, "SecondaryButton", card);
    connect(choose, &QPushButton::clicked, this, &BackupAndPeriodPage::onBrowseInspectFile);
    layout->addWidget(makeFlowContainer({choose}, card, 8, 8));
    m_fileNameLabel = makeText(u"No backup file selected yet."_s, "backupFileName", card);
    m_fileNameLabel->setObjectName(u"fileNameLabel"_s);
    layout->addWidget(m_fileNameLabel);
    m_summaryLabel =
        makeText(u"Select any Tavori Code Quellora (.qlabackup) file to verify its school profile, "
                 "term, and student count before opening or restoring."_s,
                 "backupPanel", card, "neutral");
    m_summaryLabel->setObjectName(u"backupSummaryLabel"_s);
    layout->addWidget(m_summaryLabel);
    m_openPasswordBox =
        makePasswordBox(u"Enter password if backup is password-protected"_s, u"openPassword"_s, card);
    layout->addLayout(makeFormField(u"Backup Password"_s, m_openPasswordBox, false));
    QPushButton *sandbox = makeStyledButton(u"Open in Isolated Consultant Sandbox"_s, "PrimaryButton", card);
    sandbox->setToolTip(
        u"Opens this school's backup in a temporary workspace without affecting your own data."_s);
    connect(sandbox, &QPushButton::clicked, this, &BackupAndPeriodPage::onOpenInSandbox);
    QPushButton *restore =
        makeStyledButton(u"Restore && Replace This Computer's Data"_s, "DangerButton", card);
    connect(restore, &QPushButton::clicked, this, &BackupAndPeriodPage::onRestoreSelectedBackup);
    layout->addWidget(makeFlowContainer({sandbox, restore}, card, 8, 8));
    return card;
}

QFrame *BackupAndPeriodPage::buildClosingCard(QWidget *content) {
    QFrame *card = makePageFormCard(u"3. Close Term or Academic Year"_s, content);
    card->setProperty("card", 3);
    QVBoxLayout *layout = cardLayout(card);
    m_sessionLabel = makeText(QString(), "backupPanel", card, "session");
    m_sessionLabel->setObjectName(u"backupSessionLabel"_s);
    layout->addWidget(m_sessionLabel);
    m_closingActionBox = new QComboBox(card);
    m_closingActionBox->setObjectName(u"closingAction"_s);
    // The action is kept as item data, 0 or 1, and must not be taken from the row:
    // offerClosingActions() can remove this first entry, after which row 0 holds action 1.
    m_closingActionBox->addItem(kAdvanceTerm, 0);
    m_closingActionBox->addItem(u"Close Academic Year & Promote Classes to Next Year"_s, 1);
    layout->addLayout(makeFormField(u"Closing Action"_s, m_closingActionBox, false));
    m_nextYearBox = new QLineEdit(card);
    m_nextYearBox->setObjectName(u"nextYear"_s);
    layout->addLayout(makeFormField(u"Next Academic Year"_s, m_nextYearBox, false));
    m_nextTermBox = new QComboBox(card);
    m_nextTermBox->setObjectName(u"nextTerm"_s);
    m_nextTermBox->addItems({kFirstTerm, u"Term 2"_s, u"Term 3"_s});
    layout->addLayout(makeFormField(u"Next Term"_s, m_nextTermBox, false));
    // The tick is set again from the proposal whenever onPeriodModeChanged() can read the session,
    // so this starting value does not last. The two boxes after it are not touched by a proposal
    // and keep what the person chose.
    m_promoteBox = addCheck(layout,
                            u"Promote active students to the next class/grade and mark final-year learners "
                            "Graduated"_s,
                            false, u"promote"_s, card);
    m_carryForwardBox =
        addCheck(layout, u"Carry forward fee balances and generate next-term fee invoices automatically"_s,
                 true, u"carryForward"_s, card);
    m_gatePassBox = addCheck(layout, u"Close any open boarding gate passes at end of period"_s, true,
                             u"closeGatePasses"_s, card);
    // Serves both buttons of this card: it is the password of the safety backup when the period is
    // closed here, and of the package when one is exported.
    m_protectionPasswordBox = makePasswordBox(u"Optional password for safety backup / closing package"_s,
                                              u"protectionPassword"_s, card);
    layout->addLayout(makeFormField(u"Protection Password (Optional)"_s, m_protectionPasswordBox, false));
    QPushButton *closeNow =
        makeStyledButton(u"Close Period Now (Auto-Creates Safety Backup)"_s, "PrimaryButton", card);
    connect(closeNow, &QPushButton::clicked, this, &BackupAndPeriodPage::onClosePeriodNow);
    QPushButton *exportPackage =
        makeStyledButton(u"Export Offline Period-Closing Package (.qlaclose)"_s, "SuccessButton", card);
    exportPackage->setToolTip(u"Creates a lightweight update file that applies period rollover at the school "
                              "without overwriting live fee payments or new students."_s);
    connect(exportPackage, &QPushButton::clicked, this, &BackupAndPeriodPage::onExportPeriodClosePackage);
    layout->addWidget(makeFlowContainer({closeNow, exportPackage}, card, 8, 8));
    // Connected once filled, so that filling the list proposes nothing.
    connect(m_closingActionBox, &QComboBox::currentIndexChanged, this,
            &BackupAndPeriodPage::onPeriodModeChanged);
    return card;
}

// This card has no password field: applyPackage() asks for a password once the header shows that
// the package needs one.
QFrame *BackupAndPeriodPage::buildPackageCard(QWidget *content) {
    QFrame *card = makePageFormCard(u"4. Apply Offline Period-Closing Package (.qlaclose)"_s, content);
    card->setProperty("card", 4);
    QVBoxLayout *layout = cardLayout(card);
    layout->addWidget(
        makeText(u"For schools without internet assisted off-site: import the small "
                 "Period-Closing Package (.qlaclose) prepared for your school. Your live student "
                 "fee payments, receipts, assessments, and newly enrolled students remain 100% "
                 "untouched."_s,
                 "backupNote", card, "soft"));
    QPushButton *apply =
        makeStyledButton(u"Import && Apply Period-Closing Package (.qlaclose)..."_s, "SuccessButton", card);
    connect(apply, &QPushButton::clicked, this, &BackupAndPeriodPage::onApplyPeriodClosePackage);
    layout->addWidget(makeFlowContainer({apply}, card, 8, 8));
    return card;
}

// Returns false, having done nothing, for an action this page does not handle. argument is the
// path of the file, passed on as HandedOver so that a package is confirmed by the person before it
// is applied.
bool BackupAndPeriodPage::runAction(const QString &action, const QString &argument) {
    if (action != QLatin1String(PageAction::kOpenFile)) return false;
    openBackupOrPackageFile(argument, FileArrival::HandedOver);
    return true;
}

// Brings the page in line with the database that is open now; it must run after a swap, a closing
// or a new backup. It also sets the next year, the next term and the promotion tick from a fresh
// proposal, so changes the person made to those fields do not survive it.
void BackupAndPeriodPage::refreshBackupPage() {
    noteRead();
    if (dbm()->isSandboxOpen()) {
        m_bannerLabel->setText(
            u"Consultant Sandbox Active \u2014 Currently editing client backup: %1\nYour own "
            "computer's primary school data is untouched. Export an updated .qlabackup or "
            ".qlaclose package before exiting."_s.arg(dbm()->sandboxLabel()));
        m_sandboxBanner->show();
    } else {
        m_sandboxBanner->hide();
    }

    // Read before showBackupStatus(), which prints m_lastBackup both while the count runs and
    // after it.
    m_lastBackup = shownOrDash(dbm()->getSetting(u"last_backup_at"_s, u"Not created yet"_s));
    showBackupStatus();
    countRecords();
    m_sessionLabel->setText(u"Current School Session: %1  \u2022  Academic Year %2"_s.arg(
        shownOrDash(sessionTerm()), shownOrDash(sessionYear())));
    // The offered actions are settled first. Removing or inserting an entry can move the current
    // index while signals are blocked, so the proposal has to be made afterwards, from the index
    // that results.
    offerClosingActions();
    onPeriodModeChanged(m_closingActionBox->currentIndex());
}

// Gives readInTurn() the count together with what may follow it: storing and showing the result,
// counting again, or marking the page stale. followSchoolFile() calls this method too and is given
// m_countedMark, so the mark has to be renewed with each count that starts.
void BackupAndPeriodPage::countRecords() {
    if (!m_counts.start()) return;
    // Taken before the count: a change committed while it runs is counted again at the next tick.
    m_countedMark = dbm()->isOpen() ? changeMarkOf(dbm()->database()) : ChangeMark();
    using Counted = Fetched<BackupRecordCounts>;
    // Writes that came during the count are counted once more, while the page is shown.
    readInTurn<Counted>(
        this, m_counts, [] { return countBackupRecords(DatabaseManager::instance()->database()); },
        [this](Counted counted) {
            m_counted = std::move(counted);
            showBackupStatus();
        },
        [this] { countRecords(); }, [this] { markStale(); });
}

// The panel has three states: counting, before a first result has arrived; four figures; or four
// dashes after a failed count. m_counted keeps the last result while a new count runs, so the
// figures stay on screen until they are replaced.
void BackupAndPeriodPage::showBackupStatus() {
    if (!m_counted) {
        m_backupStatusLabel->setText(
            u"Counting the school's records\u2026\nLast Encrypted Backup: %1"_s.arg(m_lastBackup));
        return;
    }
    // Counts that could not be read are shown unknown, never as a school with nothing to back up.
    const Fetched<BackupRecordCounts> &counted = *m_counted;
    // Takes a pointer to a member, so the test for a failed count is written once and serves the
    // four figures.
    const auto count = [&counted](int BackupRecordCounts::*figure) {
        return counted.ok() ? QString::number(counted.value().*figure) : u"\u2014"_s;
    };
    m_backupStatusLabel->setText(
        u"Ready to back up: %1 Students  \u2022  %2 Staff  \u2022  %3 Assessments  \u2022  %4 Fee "
        "Transactions\nLast Encrypted Backup: %5"_s.arg(
            count(&BackupRecordCounts::students), count(&BackupRecordCounts::staff),
            count(&BackupRecordCounts::assessments), count(&BackupRecordCounts::fee_transactions),
            m_lastBackup));
}

void BackupAndPeriodPage::offerClosingActions() {
    // After the year's last term no term of the same year follows: the closing is the year's, and
    // the box offers nothing else. A session that could not be read keeps both for the person.
    const Fetched<QString> year = sessionYear();
    const Fetched<QString> term = sessionTerm();
    // Asks the proposal for the next term instead of judging the term's name a second time. Term 2
    // leads to Term 3, so both actions stay; Term 3 leads to Term 1, so the advance is removed.
    const bool lastTerm =
        year.ok() && term.ok() && proposeNextSession(0, year.value(), term.value()).term == kFirstTerm;
    // This is -1 once an earlier call has removed the entry. Both branches below test it, so
    // repeated refreshes neither remove a wrong row nor insert a second copy.
    const int advance = m_closingActionBox->findData(0);
    // Without the block, changing the entries could run onPeriodModeChanged() halfway through;
    // refreshBackupPage() calls it once when the list is settled.
    const QSignalBlocker quiet(m_closingActionBox);
    if (lastTerm && advance >= 0) m_closingActionBox->removeItem(advance);
    // Offered again (the year closed), it is where the page starts.
    if (!lastTerm && advance < 0) {
        m_closingActionBox->insertItem(0, kAdvanceTerm, 0);
        m_closingActionBox->setCurrentIndex(0);
    }
}

void BackupAndPeriodPage::onPeriodModeChanged(int index) {
    // No session is proposed from one that could not be read: the boxes are left for the person.
    const Fetched<QString> year = sessionYear();
    const Fetched<QString> term = sessionTerm();
    if (!year.ok() || !term.ok()) {
        // The emptied year also holds back a closing or an export, since targetYearOrRefuse() asks
        // for one before either goes on.
        m_nextYearBox->clear();
        m_nextTermBox->setCurrentIndex(-1);
        return;
    }
    // An index of -1 gives an invalid QVariant, whose toInt() is 0, so having no current entry
    // counts as advancing a term.
    const SessionProposal next =
        proposeNextSession(m_closingActionBox->itemData(index).toInt(), year.value(), term.value());
    m_nextYearBox->setText(next.year);
    m_nextTermBox->setCurrentIndex(m_nextTermBox->findText(next.term));
    m_promoteBox->setChecked(next.promote);
}

// The path is stored before the checks, so a refused file stays selected. haveSelectedBackup()
// therefore tells that a file was chosen, not that it can be opened, and the sandbox and restore
// actions report their own errors. The kind of file is tested before the header is read, so a
// foreign file gets a message saying just that.
void BackupAndPeriodPage::inspectBackupFile(const QString &path) {
    m_selectedBackupPath = path;
    m_fileNameLabel->setText(QFileInfo(path).fileName());
    const auto refused = [this](const QString &text) {
        setStyleTone(m_summaryLabel, "refused");
        m_summaryLabel->setText(text);
    };
    const Fetched<bool> vault = isEncryptedVaultFile(path);
    if (!vault.ok()) return refused(vault.why());
    if (!vault.value())
        return refused(u"This file is not an encrypted Tavori Code Quellora backup (.qlabackup) and "
                       "cannot be opened or imported here."_s);
    const Fetched<VaultHeader> header = readBackupHeader(path);
    if (!header.ok()) return refused(header.why());
    if (!header.value().valid) {
        m_summaryLabel->setText(u"Unrecognized backup envelope header."_s);
        return;
    }
    setStyleTone(m_summaryLabel, "verified");
    m_summaryLabel->setText(headerSummary(header.value()));
}

void BackupAndPeriodPage::onBrowseInspectFile() {
    const QString path =
        Prompts::instance()->openFileName(this, u"Select Quellora Backup"_s, QString(), kBackupFilter);
    if (!path.isEmpty()) inspectBackupFile(path);
}

// The file's ending decides, in upper or lower case: a .qlaclose file goes on to be applied, while
// another file is merely inspected and changes no records until the person presses a button.
void BackupAndPeriodPage::openBackupOrPackageFile(const QString &path, FileArrival arrival) {
    if (path.isEmpty()) return;
    if (!path.endsWith(u".qlaclose"_s, Qt::CaseInsensitive)) {
        inspectBackupFile(path);
        return;
    }
    applyPackage(path, arrival);
}

// Goes through the header, the person's agreement, the password, the count and the apply, in that
// order, and leaving before the apply changes no records. The header is read without a password,
// which is why the password prompt can name the school. The ending of the file does not settle
// what it is; the kind in the header does.
void BackupAndPeriodPage::applyPackage(const QString &path, FileArrival arrival) {
    const Fetched<VaultHeader> read = readBackupHeader(path);
    if (!read.ok()) {
        Prompts::instance()->warning(this, u"Package Not Read"_s, read.why());
        return;
    }
    const VaultHeader &header = read.value();
    if (!header.valid || header.package_kind != kPackageKind) {
        Prompts::instance()->warning(
            this, u"Invalid Package"_s,
            u"This file is not a valid Tavori Code Quellora Period-Closing Package."_s);
        return;
    }
    // A file handed over from outside may not be the one the person meant to apply: it changes
    // the session, learners and invoices, so they see whose it is and agree first.
    if (arrival == FileArrival::HandedOver &&
        !Prompts::instance()->question(
            this, u"Apply Period-Closing Package"_s,
            headerSummary(header) +
                u"\n\nApplying this package will close the period on the school records currently open "
                "on this computer.\nAn automatic safety backup of the current database will be saved "
                "first.\n\nProceed?"_s))
        return;

    // Stays empty for a package without a password, and goes in that form to both the count and
    // the apply.
    QString password;
    if (header.password_protected &&
        !askBackupPassword(
            this, u"Package Password"_s,
            u"Enter the password for this Period-Closing Package (%1):"_s.arg(header.school_name), &password))
        return;

    // A package that would leave learners uninvoiced says so first; one that cannot be read or
    // would be refused is told by the apply itself.
    const std::optional<Fetched<PeriodClosePreview>> packageCount =
        countShowingProgress(this, u"Apply Period-Closing Package"_s,
                             [&] { return dbm()->previewPeriodClosingPackage(path, password); });
    if (!packageCount) return;
    const Fetched<PeriodClosePreview> &counted = *packageCount;
    // Asks when learners would be left uninvoiced or would stay where they are; either is enough.
    // A package with neither goes on without this question, and so does one whose count failed.
    if (counted.ok() &&
        (!counted.value().unbilled_grades.isEmpty() || !counted.value().kept_back.isEmpty())) {
        const PeriodClosePreview &preview = counted.value();
        const QString kept = preview.kept_back.isEmpty()
                                 ? QString()
                                 : u"\n\nThese learners will stay where they are:\n"_s +
                                       keptBackText(preview.kept_back, kKeptBackNamed);
        if (!Prompts::instance()->question(
                this, u"Apply Period-Closing Package"_s,
                u"This package moves the school to %1 %2."_s.arg(preview.target_term, preview.target_year) +
                    unbilledWarning(u"%1 %2"_s.arg(preview.target_term, preview.target_year),
                                    preview.unbilled_grades) +
                    kept + u"\n\nApply the package anyway?"_s))
            return;
    }

    // Both are filled through pointers while the work runs: error is shown after a failure, result
    // is read after a success.
    PeriodCloseResult result;
    QString error;
    const bool applied = runShowingProgress(
        this, u"Applying Period-Closing Package"_s,
        u"Saving a safety backup of the school, then applying the package."_s, [&](const LongWork *work) {
            return dbm()->applyPeriodClosingPackage(path, password, &result, &error, work);
        });
    if (!applied) {
        Prompts::instance()->warning(this, u"Package Error"_s, error);
        return;
    }
    announceChange(
        u"Period-Closing Package Applied"_s,
        u"Successfully updated school session cleanly while keeping all live payments and "
        "students.\n\nStudents promoted: %1\nGraduated: %2\nNew invoices generated: %3\nSafety backup: %4"_s
                .arg(QString::number(result.promoted), QString::number(result.graduated),
                     QString::number(result.invoices_generated), result.safety_backup_path) +
            keptBackLine(result, u"\n"_s) + unbilledLine(result, u"\n"_s));
}

void BackupAndPeriodPage::onApplyPeriodClosePackage() {
    const QString path = Prompts::instance()->openFileName(this, u"Select Period-Closing Package"_s,
                                                           QString(), kPackageFilter);
    if (!path.isEmpty()) openBackupOrPackageFile(path);
}

// An empty password asks for a backup without one and skips the comparison with the confirmation
// box. Each way out before the success message leaves both boxes as typed, so a failed attempt can
// be repeated without entering them again.
void BackupAndPeriodPage::onCreateEncryptedBackup() {
    const QString password = m_backupPasswordBox->text();
    if (!password.isEmpty() && password != m_confirmationBox->text()) {
        Prompts::instance()->warning(this, u"Password Mismatch"_s,
                                     u"The backup password and confirmation password do not match."_s);
        return;
    }
    // A school named Hill View gets Hill_View_Backup_ followed by year, month and day, an order in
    // which the names also sort by date. If the name cannot be read, the suggestion begins with
    // Quellora_Backup_.
    const QString suggested = u"%1_Backup_%2.qlabackup"_s.arg(namePart(schoolNamePart(u"Quellora"_s), u"_"_s),
                                                              Clock::currentDate().toString(u"yyyy_MM_dd"_s));
    const QString path =
        Prompts::instance()->saveFileName(this, u"Save Encrypted School Backup"_s, suggested, kBackupFilter);
    if (path.isEmpty()) return;
    QString error;
    if (!createBackupShowingProgress(this, path, password, &error)) {
        Prompts::instance()->critical(this, u"Backup Failed"_s, error);
        return;
    }
    m_backupPasswordBox->clear();
    m_confirmationBox->clear();
    // Refreshed before the message opens, so the panel behind it already shows the stored time of
    // the last backup.
    refreshBackupPage();
    Prompts::instance()->information(
        this, u"Encrypted Backup Created"_s,
        u"Saved encrypted school backup:\n%1\n\nThis file can only be opened inside Tavori Code Quellora."_s
            .arg(path));
}

// Opens the file dialog when nothing is selected yet, then looks again, so false means that the
// person chose no file. A file picked this way is used at once by the caller, with whatever the
// password box holds at that moment.
bool BackupAndPeriodPage::haveSelectedBackup() {
    if (m_selectedBackupPath.isEmpty()) onBrowseInspectFile();
    return !m_selectedBackupPath.isEmpty();
}

// The refresh and the signal come before the message, because a message can stay open for a long
// time and the pages behind it would go on showing the old records. An empty title means that no
// message is shown, as when the sandbox is left.
void BackupAndPeriodPage::announceChange(const QString &title, const QString &text) {
    refreshBackupPage();
    emit dataRestoredOrChanged();
    if (!title.isEmpty()) Prompts::instance()->information(this, title, text);
}

// Must follow a successful swap of the open file and come before announceChange(), so that
// listeners of dataRestoredOrChanged find the gateways on the new file's settings. Opening a
// sandbox, leaving it and restoring a backup call it; a closing changes records inside the open
// file and does not.
void BackupAndPeriodPage::afterOpenFileSwapped() {
    // The gateways keep their settings in memory; without this they would show, and their next
    // save would store, the settings of the file that was open before.
    CommunicationGatewayManager::instance()->loadConfig();
}

void BackupAndPeriodPage::onOpenInSandbox() {
    if (!haveSelectedBackup()) return;
    QString label;
    QString error;
    const bool opened = runShowingProgress(
        this, u"Opening Backup in Sandbox"_s,
        u"Reading the backup into a sandbox of its own. The school's file is not touched."_s,
        [&](const LongWork *work) {
            return dbm()->openConsultantSandbox(m_selectedBackupPath, m_openPasswordBox->text(), &label,
                                                &error, work);
        });
    if (!opened) {
        Prompts::instance()->warning(this, u"Cannot Open Backup"_s, error);
        return;
    }
    afterOpenFileSwapped();
    // Cleared after a success and kept after a failure, so a mistyped password can be corrected in
    // place.
    m_openPasswordBox->clear();
    announceChange(u"Consultant Sandbox Opened"_s,
                   u"Now working inside isolated sandbox for:\n%1\n\nAdjust fees, classes, or close periods "
                   "safely, then click 'Export Period-Closing Package (.qlaclose)' or 'Save Updated Backup "
                   "(.qlabackup)'."_s.arg(label));
}

void BackupAndPeriodPage::onRestoreSelectedBackup() {
    // The permission check stands first, so a person it turns away is not asked to choose a file.
    // The question below comes after the choice, when there is a file to agree to.
    if (!mayRestoreSchoolBackup(this) || !haveSelectedBackup()) return;
    if (!Prompts::instance()->question(
            this, u"Confirm School Restore"_s,
            u"Restoring this backup will replace the school records currently open on this computer.\nAn "
            "automatic safety backup of the current database will be saved first.\n\nProceed?"_s))
        return;
    QString error;
    QString safety;
    const bool restored =
        runShowingProgress(this, u"Restoring School Backup"_s, restoringLabel(), [&](const LongWork *work) {
            return dbm()->restoreEncryptedBackup(m_selectedBackupPath, m_openPasswordBox->text(), &error,
                                                 &safety, work);
        });
    if (!restored) {
        Prompts::instance()->warning(this, u"Restore Failed"_s, error);
        return;
    }
    afterOpenFileSwapped();
    m_openPasswordBox->clear();
    announceChange(u"Restore Complete"_s,
                   u"Successfully restored encrypted backup:\n%1"_s.arg(m_selectedBackupPath) +
                       restoreSafetyNote(safety));
    // Goes out after announceChange() returns, so listeners of dataRestoredOrChanged have been
    // told first. Opening a sandbox swaps the file too but does not send this signal.
    emit schoolRestored();
}

// True means that the caller may go on, which is also the answer when no sandbox is open, so
// callers need no test of their own. This function just asks; leaving is up to the caller.
bool confirmLeavingSandbox(QWidget *parent) {
    DatabaseManager *database = DatabaseManager::instance();
    if (!database->isSandboxOpen()) return true;
    const SandboxActivity activity = database->sandboxActivity();
    // Changes that could not be counted are shown unknown: a 0 would say there is nothing to lose.
    const QString changes = activity.changes.ok() ? QString::number(activity.changes.value()) : u"\u2014"_s;
    // The four values go in with one arg() call, so a label that happens to contain %2 is shown as
    // written.
    return Prompts::instance()->question(
        parent, u"Leave Consultant Sandbox"_s,
        u"Leaving the sandbox deletes its working copy of:\n%1\n\n\u2022 Changes recorded in it since it "
        "was opened: %2\n\u2022 Updated backups saved from it: %3\n\u2022 Period-Closing Packages "
        "exported from it: %4\n\nChanges not saved in a backup or package are discarded.\n\nLeave the "
        "sandbox and return to your school?"_s.arg(database->sandboxLabel(), changes,
                                                   QString::number(activity.backups),
                                                   QString::number(activity.packages)));
}

void BackupAndPeriodPage::onExitSandbox() {
    // Leaving deletes the sandbox's working copy: whatever was not saved from it is gone.
    if (!confirmLeavingSandbox(this)) return;
    QString error;
    // When this fails, the gateways are not reloaded and no change is announced, so the page goes
    // on showing what it showed before.
    if (!dbm()->reopenDatabase(&error)) {
        Prompts::instance()->warning(this, u"Sandbox Exit Failed"_s, error);
        return;
    }
    afterOpenFileSwapped();
    announceChange(QString(), QString());
}

// Gathers the choices for a closing and for an export alike, so the same fields lead to the same
// options in both. The open session is read here, when the action is taken, and not from the label
// on the page. The backup path and password are not set here: onClosePeriodNow() adds them, and an
// export passes its password separately.
PeriodCloseOptions BackupAndPeriodPage::buildPeriodCloseOptions(const QString &targetYear,
                                                                const QString &targetTerm, bool promote,
                                                                bool batchInvoice,
                                                                bool closeGatePasses) const {
    PeriodCloseOptions options;
    // Left empty when it cannot be read: the closing reads it again and refuses when it still
    // cannot, never closing the calendar year or the first term in its place.
    const Fetched<QString> year = dbm()->readSetting(u"academic_year"_s, calendarYear());
    const Fetched<QString> term = dbm()->readSetting(u"current_term"_s, kFirstTerm);
    if (year.ok()) options.source_year = year.value();
    if (term.ok()) options.source_term = term.value();
    options.target_year = targetYear;
    options.target_term = targetTerm;
    options.promote_classes = promote;
    options.batch_invoice_new_term = batchInvoice;
    options.close_active_gate_passes = closeGatePasses;
    return options;
}

// Returns the year without surrounding blanks, or shows the refusal and returns an empty string,
// on which the caller must stop. Emptiness is the one thing tested, so a year written as 2030/2031
// passes as typed.
QString BackupAndPeriodPage::targetYearOrRefuse(const QString &refusal) {
    const QString year = m_nextYearBox->text().trimmed();
    if (year.isEmpty()) Prompts::instance()->warning(this, u"Target Year Required"_s, refusal);
    return year;
}

// The year, the place for the safety backup, the count and the person's agreement are all needed
// before the closing starts, and stopping at one of them leaves the records as they were.
void BackupAndPeriodPage::onClosePeriodNow() {
    const QString year = targetYearOrRefuse(u"Enter the target academic year before closing."_s);
    if (year.isEmpty()) return;
    const QString term = m_nextTermBox->currentText();
    // Moving to Term 2 of 2030 suggests SafetyBackup_Before_Term2_2030.qlabackup: the name carries
    // the session being opened, not the one being closed.
    const QString suggested =
        u"SafetyBackup_Before_%1_%2.qlabackup"_s.arg(namePart(term, QString()), fileNamePart(year));
    const QString path = Prompts::instance()->saveFileName(this, u"Save Automatic Pre-Close Safety Backup"_s,
                                                           suggested, kBackupFilter);
    // No period is closed without a safety backup the person chose a place for.
    if (path.isEmpty()) return;
    // One options object serves the preview, the question and the closing. The check boxes are not
    // read again after this, so what the person agrees to is what runs.
    PeriodCloseOptions options = buildPeriodCloseOptions(
        year, term, m_promoteBox->isChecked(), m_carryForwardBox->isChecked(), m_gatePassBox->isChecked());
    options.pre_close_backup_path = path;
    options.backup_password = m_protectionPasswordBox->text();
    // Figures that could not be read ask nobody to agree to promoting or invoicing "0 learners".
    const std::optional<Fetched<PeriodClosePreview>> read = countShowingProgress(
        this, u"Confirm Period Closing"_s, [&] { return dbm()->previewPeriodClose(options); });
    // A cancelled count ends here without a message, because the person chose it; a count that
    // failed gets a warning below.
    if (!read) return;
    const Fetched<PeriodClosePreview> &preview = *read;
    if (!preview.ok()) {
        warnUnreadRecords(this, u"school's records for the closing"_s, preview.failure());
        return;
    }
    if (!Prompts::instance()->question(this, u"Confirm Period Closing"_s,
                                       closingQuestion(options, preview.value(), path)))
        return;

    PeriodCloseResult result;
    QString error;
    const bool closed = runShowingProgress(
        this, u"Closing the Period"_s, u"Saving a safety backup of the school, then closing the period."_s,
        [&](const LongWork *work) { return dbm()->closeAcademicPeriod(options, &result, &error, work); });
    if (!closed) {
        Prompts::instance()->critical(this, u"Period Closing Failed"_s, error);
        return;
    }
    // These figures come from result, which tells what the closing did, and can differ from the
    // preview's: the question speaks of invoicing up to a number of learners, while this gives the
    // invoices made.
    announceChange(
        u"Period Closed Successfully"_s,
        u"Session updated to %1 (%2).\n\n\u2022 Safety backup saved: %3\n\u2022 Students promoted: %4\n"
        "\u2022 Final-year students graduated: %5\n\u2022 New-term invoices generated: %6\n\u2022 Open "
        "gate passes closed: %7"_s.arg(term, year, result.safety_backup_path,
                                       QString::number(result.promoted), QString::number(result.graduated),
                                       QString::number(result.invoices_generated),
                                       QString::number(result.gate_passes_closed)) +
            keptBackLine(result, u"\n\u2022 "_s) + unbilledLine(result, u"\n\u2022 "_s));
}

// Takes the same fields as a closing but puts the outcome in a file, so it asks for no safety
// backup path and shows no preview.
void BackupAndPeriodPage::onExportPeriodClosePackage() {
    const QString year = targetYearOrRefuse(u"Enter the target academic year first."_s);
    if (year.isEmpty()) return;
    const QString term = m_nextTermBox->currentText();
    // Hill View moving to Term 2 of 2030 gets Hill_View_Close_Term2_2030.qlaclose. If the school's
    // name cannot be read, the suggestion begins with School.
    const QString suggested = u"%1_Close_%2_%3.qlaclose"_s.arg(namePart(schoolNamePart(u"School"_s), u"_"_s),
                                                               namePart(term, QString()), fileNamePart(year));
    const QString path = Prompts::instance()->saveFileName(this, u"Export Offline Period-Closing Package"_s,
                                                           suggested, kPackageFilter);
    if (path.isEmpty()) return;
    const PeriodCloseOptions options = buildPeriodCloseOptions(
        year, term, m_promoteBox->isChecked(), m_carryForwardBox->isChecked(), m_gatePassBox->isChecked());
    const QString password = m_protectionPasswordBox->text();
    QString error;
    const bool exported = runShowingProgress(
        this, u"Exporting Period-Closing Package"_s,
        u"Reading the school's classes, subjects and fee lines, then sealing the package. Cancel leaves "
        "any earlier file there as it was."_s,
        [&](const LongWork *work) {
            return dbm()->exportPeriodClosingPackage(path, options, password, &error, work);
        });
    if (!exported) {
        Prompts::instance()->critical(this, u"Export Failed"_s, error);
        return;
    }
    // Nothing in the open database changed: no refresh, no signal.
    Prompts::instance()->information(
        this, u"Period-Closing Package Exported"_s,
        u"Saved lightweight encrypted Period-Closing Package:\n%1\n\nCopy this file to the school computer "
        "(e.g. via USB flash drive) and import it under 'Apply Offline Period-Closing Package'. Student fee "
        "payments and admissions entered at school while you were away will be preserved."_s.arg(path));
}

// Puts the columns side by side from kTwoColumnsFromWidth upwards, that width included, and stacks
// them below it. The constructor calls it for the first choice and resizeEvent() after that. The
// direction is set when it differs from the current one, so most steps of a resize leave the
// layout's direction alone.
void BackupAndPeriodPage::applyResponsiveLayout() {
    const QBoxLayout::Direction wanted =
        width() >= kTwoColumnsFromWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_cardColumns->direction() != wanted) m_cardColumns->setDirection(wanted);
}

void BackupAndPeriodPage::resizeEvent(QResizeEvent *event) {
    Page::resizeEvent(event);
    applyResponsiveLayout();
}

} // namespace quellora
