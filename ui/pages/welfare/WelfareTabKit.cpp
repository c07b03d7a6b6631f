/*
 * Builds the widgets the welfare tabs and their dialogs are assembled from, and holds no state
 * between calls. A widget or layout created here with new gets the caller's parent at once, and
 * that parent then owns it. The form helpers join a warning to a false answer, so a save can
 * return their result directly and leave its form open.
 */
#include "ui/pages/welfare/WelfareTabKit.h"

#include "ui/widgets/FormGuards.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RecordTables.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quellora::welfare {

// Constructing the layout on the tab installs it there, and a widget holds one layout, so this is
// called once per tab.
QVBoxLayout *makeTabColumn(QWidget *tab) {
    auto *column = new QVBoxLayout(tab);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    return column;
}

QLabel *makeTabSummary(const char *tone, const QString &objectName, QWidget *tab) {
    QLabel *summary = makeSummaryPanel(tone, tab);
    summary->setObjectName(objectName);
    return summary;
}

// The separator goes only between totals: one total comes back unchanged and an empty list gives
// an empty string.
QString joinSummary(const QStringList &totals) {
    return totals.join(QString::fromUtf16(kSummarySeparator));
}

// Visibility is set both ways, so a summary hidden by one refresh comes back at the next one that
// leaves nothing unread.
bool summaryShown(QLabel *summary, const UnreadNotice *notice) {
    summary->setVisible(!notice->anyUnread());
    return !notice->anyUnread();
}

QPushButton *mainButton(const QString &text, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("PrimaryButton"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton *sideButton(const QString &text, QWidget *parent, const char *styleClass) {
    return makeStyledButton(text, styleClass, parent);
}

QWidget *makeTablePane(const QString &heading, QTableWidget *table, QWidget *parent) {
    auto *pane = new QWidget(parent);
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(makePaneHeading(heading, pane));
    table->setParent(pane);
    // Stretch 1 gives the table the spare height; the heading keeps its own.
    column->addWidget(table, 1);
    return pane;
}

QSplitter *makeSplitter(QWidget *parent) {
    auto *splitter = new QSplitter(Qt::Horizontal, parent);
    // Dragging the handle stops at a pane's minimum size, so neither pane can be closed to
    // nothing.
    splitter->setChildrenCollapsible(false);
    return splitter;
}

bool sayInvalid(QWidget *form, const QString &text) {
    Prompts::instance()->warning(form, QStringLiteral("Validation"), text);
    return false;
}

bool writeOrSay(QWidget *form, const QString &failureTitle,
                const std::function<bool(QString *error)> &write) {
    QString error;
    // The writer fills error only for the warning below; on success the text is dropped.
    if (write(&error)) return true;
    Prompts::instance()->warning(form, failureTitle, error);
    return false;
}

QComboBox *makeFormCombo(const QString &objectName, QWidget *parent) {
    auto *box = new QComboBox(parent);
    box->setObjectName(objectName);
    return box;
}

QDoubleSpinBox *makeAmountSpin(const QString &objectName, double minimum, double maximum, double value,
                               QWidget *parent) {
    auto *spin = new CheckedDoubleSpinBox(parent);
    spin->setObjectName(objectName);
    // The range comes before the value because setValue clamps to it: on QDoubleSpinBox's default
    // range, which ends at 99.99, a value of 1500 would become 99.99.
    spin->setRange(minimum, maximum);
    spin->setDecimals(2);
    spin->setValue(value);
    return spin;
}

bool selectItemWithData(QComboBox *box, int id) {
    // findData gives the first match, or -1 when no item carries the id.
    const int index = box->findData(id);
    if (index < 0) return false;
    box->setCurrentIndex(index);
    return true;
}

} // namespace quellora::welfare
