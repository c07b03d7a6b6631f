#include "ui/pages/welfare/WelfareTabKit.h"

#include "ui/widgets/FormGuards.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RecordTables.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quellora::welfare {

Q_LOGGING_CATEGORY(lcWelfare, "quellora.welfare")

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

QString joinSummary(const QStringList &totals) {
    return totals.join(QString::fromUtf16(kSummarySeparator));
}

bool unreadSaid(QWidget *tab, const QString &what, const QString &why) {
    if (why.isEmpty()) return false;
    warnUnreadRecords(tab, what, why);
    return true;
}

namespace {

const char *const kOwnTone = "quelloraOwnTone";

} // namespace

void sayUnreadInSummary(QLabel *summary, const QString &what, const QString &why) {
    if (!summary->property(kOwnTone).isValid()) summary->setProperty(kOwnTone, summary->property("tone"));
    setStyleTone(summary, "red");
    summary->setToolTip(QString());
    summary->setText(unreadRecordsText(what, why));
    qCWarning(lcWelfare).noquote() << what << "not read:" << why;
}

void sayReadSummary(QLabel *summary, const QString &text) {
    const QVariant own = summary->property(kOwnTone);
    if (own.isValid()) setStyleTone(summary, own.toString().toLatin1().constData());
    summary->setToolTip(QString());
    summary->setText(text);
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
    column->addWidget(table, 1);
    return pane;
}

QSplitter *makeSplitter(QWidget *parent) {
    auto *splitter = new QSplitter(Qt::Horizontal, parent);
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
    spin->setRange(minimum, maximum);
    spin->setDecimals(2);
    spin->setValue(value);
    return spin;
}

bool selectItemWithData(QComboBox *box, int id) {
    const int index = box->findData(id);
    if (index < 0) return false;
    box->setCurrentIndex(index);
    return true;
}

} // namespace quellora::welfare
