/*
 * Builds the dialog that prints take-home fee notices for a chosen group of learners and can also
 * start the reminder broadcast to guardians. The constructor fills the boxes once, and each
 * button's handler reads them back when it runs, so what is typed lives in the widgets alone.
 * Printing checks the user and the input, reads the register, filters it by the target, reads the
 * term and then hands everything to the preview. The broadcast passes on just the channels and the
 * due date; the target, the slips and the remark have no effect on it.
 */
#include "ui/pages/finance/FeeNoticesDialog.h"

#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SettingsStore.h"
#include "core/util/Clock.h"
#include "ui/pages/finance/FeeArrears.h"
#include "ui/pages/finance/FeeReminders.h"
#include "ui/previews/LearnerDocumentPreviews.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/LongWorkRunner.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"
#include "ui/widgets/WaitGuard.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quellora {

namespace {

// The values are the row numbers of the target box, so their order must match the texts added in
// the constructor. A row put in without its value here would make selectedLearners apply the wrong
// rule.
enum Target { InArrears, AtFeeLock, Everyone };

} // namespace

FeeNoticesDialog::FeeNoticesDialog(QWidget *page, Money lockThreshold)
    : QDialog(page), m_page(page), m_lockThreshold(lockThreshold) {
    setWindowTitle(QStringLiteral("Multi-Up Printable Fee Reminder Notices & Broadcast"));
    fitWindowToScreen(this, 560, 420, 380, 300);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(12);

    auto *note =
        new QLabel(QStringLiteral("Configure and print batch fee notices for pupils to take home to parents. "
                                  "You can decide how many notice slips fit on each A4 paper (2, 3, or 4 per "
                                  "page), complete with cut guidelines, official crest, and bank/Paybill "
                                  "details."),
                   this);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    setStyleInk(note, "muted");
    layout->addWidget(note);

    LocalizationManager *localization = LocalizationManager::instance();
    m_target = new QComboBox(this);
    m_target->setObjectName(QStringLiteral("targetBox"));
    m_target->addItems({QStringLiteral("All Students with Outstanding Balance (> %1)")
                            .arg(localization->formatCurrency(Money())),
                        QStringLiteral("Students Exceeding Fee Lock Policy (Balance > %1)")
                            .arg(localization->formatCurrency(m_lockThreshold)),
                        QStringLiteral("All Enrolled Students")});
    // The rows are not in numeric order: three slips come first so that they are the default.
    // noticesPerSheet maps rows to counts by position, so both must change together.
    m_slips = new QComboBox(this);
    m_slips->setObjectName(QStringLiteral("slipsBox"));
    m_slips->addItems({QStringLiteral("3 slips per A4 sheet (Standard trifold slips)"),
                       QStringLiteral("2 slips per A4 sheet (Half-page vouchers)"),
                       QStringLiteral("4 slips per A4 sheet (Quarter-page slips)")});
    // Proposes a date two weeks ahead, so a dialog opened on 20 January starts at 3 February.
    m_dueDate = makeDateBox(Clock::currentDate().addDays(14), "dueDateEdit", this);
    // Instructions that could not be read leave the field for the bursar to fill.
    const Fetched<QString> instructions =
        DatabaseManager::instance()->getSetting(QStringLiteral("payment_instructions"), QString());
    // Printing and broadcasting both store a non-blank entry under this same setting, so the box
    // opens with the channels last used.
    m_channels = new QLineEdit(instructions.ok() ? instructions.value() : QString(), this);
    m_channels->setObjectName(QStringLiteral("channelsEdit"));
    m_channels->setPlaceholderText(QStringLiteral("Enter school Paybill, Till, or Bank Account details"));
    m_remark = new QLineEdit(this);
    m_remark->setObjectName(QStringLiteral("remarkEdit"));
    m_remark->setPlaceholderText(
        QStringLiteral("e.g. Please clear arrears before opening day to avoid student lockouts."));
    auto *form = new QFormLayout;
    form->setSpacing(10);
    form->addRow(QStringLiteral("Target Students:"), m_target);
    form->addRow(QStringLiteral("Slips per A4 Page:"), m_slips);
    form->addRow(QStringLiteral("Payment Due Date:"), m_dueDate);
    form->addRow(QStringLiteral("Payment Channels:"), m_channels);
    form->addRow(QStringLiteral("Custom Remark:"), m_remark);
    layout->addLayout(form);

    // Both action buttons are members because broadcastReminders hands them to its wait guard;
    // Close is needed nowhere else and stays a local.
    m_broadcast = makeStyledButton(QStringLiteral("📱 Broadcast SMS / Email"), "SecondaryButton", this);
    connect(m_broadcast, &QPushButton::clicked, this, &FeeNoticesDialog::broadcastReminders);
    m_print = makeStyledButton(QStringLiteral("🖨️ Preview / Print A4 Notices"), "GoldButton", this);
    connect(m_print, &QPushButton::clicked, this, &FeeNoticesDialog::previewNotices);
    QPushButton *close = makeStyledButton(QStringLiteral("Close"), nullptr, this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(makeFlowContainer({m_broadcast, m_print, close}, this, 8, 8));
    layout->addStretch(1);
}

// Filters without sorting, so the result keeps the order of the list passed in. With a threshold
// of 5,000 and balances of 0, 4,999 and 5,000, the fee-lock target takes just the last learner,
// while the third row takes all three.
QList<StudentRecord> FeeNoticesDialog::selectedLearners(const QList<StudentRecord> &learners) const {
    QList<StudentRecord> chosen;
    const int target = m_target->currentIndex();
    for (const StudentRecord &learner : learners) {
        // The fee-lock rule locks at the threshold itself, so the target takes it too.
        const bool taken = target == InArrears   ? inArrears(learner)
                           : target == AtFeeLock ? learner.balance >= m_lockThreshold
                                                 : true;
        if (taken) chosen << learner;
    }
    return chosen;
}

// The default branch covers row 0 and also a box with nothing selected (index -1), so the preview
// is given 2, 3 or 4 and never zero.
int FeeNoticesDialog::noticesPerSheet() const {
    switch (m_slips->currentIndex()) {
    case 1:
        return 2;
    case 2:
        return 4;
    default:
        return 3;
    }
}

// Each early return leaves the dialog open with its entries, so the bursar can change the choice
// and try again; it closes only once the preview has returned.
void FeeNoticesDialog::previewNotices() {
    if (!mayHandleFeesHere(this) || !checkTypedFigures(this)) return;
    DatabaseManager *database = DatabaseManager::instance();
    // The whole register, with every learner's balance, is read on a worker of its own while the
    // window goes on answering; a read cancelled, or outlived by its session, prints nothing.
    const std::optional<Fetched<QList<StudentRecord>>> register_ =
        readShowingProgress<Fetched<QList<StudentRecord>>>(
            this, QStringLiteral("Fee Notices"), QStringLiteral("Reading the learner register\u2026"),
            [] { return DatabaseManager::instance()->fetchStudents(QString(), QString(), QString()); });
    // The empty optional must be tested first, as the second test dereferences it. A cancelled
    // read ends here without a further message, while a failed one is reported by unreadWarned.
    if (!register_ || unreadWarned(this, *register_, QStringLiteral("learner register"))) return;
    // The target box is read now, after the register has arrived, and applied to the balances just
    // fetched.
    const QList<StudentRecord> chosen = selectedLearners(register_->value());
    if (chosen.isEmpty()) {
        Prompts::instance()->information(
            this, QStringLiteral("No Students Match"),
            QStringLiteral("No students found matching the selected balance criteria."));
        return;
    }
    // The notices go home under the term: never one the settings did not give.
    const Fetched<QString> term = database->readTermSetting();
    if (!term.ok()) {
        Prompts::instance()->warning(
            this, QStringLiteral("Fee Notices"),
            unreadSettingText(QStringLiteral("current term"), QStringLiteral("no notices were printed")));
        return;
    }
    const QString channels = m_channels->text().trimmed();
    // A blank box leaves the stored instructions alone instead of wiping them. The entry is stored
    // before the preview opens, so it is kept even if nothing is printed.
    if (!channels.isEmpty()) database->setSetting(QStringLiteral("payment_instructions"), channels);
    // The dialog may be destroyed while the preview is open; the pointer then turns null and
    // accept() is not called on a dead object.
    const QPointer<FeeNoticesDialog> alive(this);
    // The slips spell the month out, as in "05 March 2026", where the broadcast writes the same
    // day as 2026-03-05.
    previewFeeNotices(m_page, chosen, noticesPerSheet(), term.value(),
                      m_dueDate->date().toString(QStringLiteral("dd MMMM yyyy")), channels, m_remark->text());
    if (alive) accept();
}

// The right to handle fees is not tested here because broadcastFeeReminders tests it before
// anything is sent.
void FeeNoticesDialog::broadcastReminders() {
    // The due date the guardians are told is the one typed, or none is sent.
    if (!checkTypedFigures(this)) return;
    // Nothing here may start again, nor the notices open, while the gateways are waited for.
    const WaitGuard waiting({m_broadcast, m_print});
    // Returns after the gateways have answered and the summary has been shown, and the guard above
    // lasts until then because it is a local of this method.
    broadcastFeeReminders(this, m_channels->text(), m_dueDate->date());
}

} // namespace quellora
