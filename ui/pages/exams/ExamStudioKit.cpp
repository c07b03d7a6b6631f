#include "ui/pages/exams/ExamStudioKit.h"

#include "services/exams/AiProviderProfile.h"
#include "services/exams/ExamAnalyzerEngine.h"
#include "ui/widgets/ColumnFit.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace quellora {

namespace {

// Sizes the rows on screen to their wrapped text. A whole school's learners measured at once
// cost more than the analysis itself, so rows are measured as they come into view.
void sizeRowsInView(QTableView *table) {
    const int rows = table->model()->rowCount();
    const int bottom = table->viewport()->height();
    for (int row = qMax(0, table->rowAt(0)); row < rows && table->rowViewportPosition(row) < bottom; ++row)
        table->resizeRowToContents(row);
}

} // namespace

QString aiSourcePhrase(const QString &keySource) {
    if (keySource == AiKeySource::personalTeacherKey()) return QStringLiteral("your personal key");
    if (keySource == AiKeySource::universalSchoolKey()) return QStringLiteral("the school-wide key");
    return QStringLiteral("the built-in curriculum question bank (no key set)");
}

// A key saved at another workstation reads as none at this one: the line says so, or the desk
// would fall back to another key without a word.
namespace {
QString withKeysSavedElsewhere(const QString &line, const AiProviderProfile &profile) {
    const QString elsewhere = ExamAnalyzerEngine::keySavedElsewhereText(profile);
    return elsewhere.isEmpty() ? line : line + QLatin1Char(' ') + elsewhere;
}
} // namespace

// Filled in one pass each: a provider or model typed as "%1" stays as typed.
QString aiAssistanceLine(const Fetched<AiProviderProfile> &read) {
    if (!read.ok()) return unreadRecordsText(QStringLiteral("AI settings"), read.failure());
    const AiProviderProfile &profile = read.value();
    return withKeysSavedElsewhere(
        QStringLiteral("AI assistance is using %1 \u2014 %2, model %3.")
            .arg(aiSourcePhrase(profile.keySource), profile.activeProvider, profile.activeModel),
        profile);
}

QString aiActiveLine(const Fetched<AiProviderProfile> &read) {
    if (!read.ok()) return unreadRecordsText(QStringLiteral("AI settings"), read.failure());
    const AiProviderProfile &profile = read.value();
    return withKeysSavedElsewhere(QStringLiteral("Active for @%1: %2 \u00b7 %3 \u00b7 %4 \u00b7 key %5")
                                      .arg(profile.username, aiSourcePhrase(profile.keySource),
                                           profile.activeProvider, profile.activeModel, profile.maskedKey),
                                  profile);
}

QWidget *makeScrollingContent(QWidget *tab) {
    auto *outer = new QVBoxLayout(tab);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(tab);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The tab's own ground shows through.
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    return content;
}

QWidget *makeLabeledField(QWidget *parent, const QString &labelText, QWidget *field) {
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *label = new QLabel(labelText, row);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    layout->addWidget(field, 1);
    return row;
}

QTableView *makeWrappedRecordTable(QAbstractItemModel *model, const QString &name, QWidget *parent,
                                   int stretchColumn) {
    QTableView *table = makeRecordTable(model, name, parent);
    table->setWordWrap(true);
    table->setTextElideMode(Qt::ElideNone);
    table->setSortingEnabled(false);
    // Fitted first: the columns take their widths on a new read before its rows are measured in
    // them.
    fitColumnsToView(table, stretchColumn);
    // A scroll or a resized column is measured once the view has laid itself out; a run of
    // column fits is then measured once for all of it.
    auto *pending = new QTimer(table);
    pending->setSingleShot(true);
    pending->setInterval(0);
    QObject::connect(pending, &QTimer::timeout, table, [table] { sizeRowsInView(table); });
    const auto size = [pending] { pending->start(); };
    QObject::connect(table->verticalScrollBar(), &QScrollBar::valueChanged, table, size);
    QObject::connect(table->horizontalHeader(), &QHeaderView::sectionResized, table, size);
    // A new read is measured before the reset returns, so no frame draws its rows at the last
    // read's heights or one line high; the fits it made need no second measure. The view is laid
    // out first: it shows its scroll bar only by a queued call and places its header and rows on
    // a timer, so the rows were measured in a viewport about to narrow, the first frame drew the
    // register without its bar, and the page was drawn whole again once the bar came. Its scroll
    // bars are laid out here as that call would lay them out, not by delivering the queued calls:
    // whatever is queued after such a delivery waits behind the frame already asked for, so the
    // bar shown then was drawn in a second frame.
    QObject::connect(model, &QAbstractItemModel::modelReset, table, [table, pending] {
        table->doItemsLayout();
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(table, &request);
        sizeRowsInView(table);
        pending->stop();
        // The rows just sized are drawn in the frame to come, with the rest.
        redrawResizedNow(table);
    });
    return table;
}

} // namespace quellora
