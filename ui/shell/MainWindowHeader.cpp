// The header's fit: which chips stand beside the page's title, and how much of the sandbox's
// name its pill shows, with what asks for a new fit.

#include "core/database/DatabaseManager.h"
#include "ui/shell/MainWindow.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <array>

namespace quellora {

namespace {

// The width an item of the header asks for: the page's title whole, any other item as its size
// hint and limits say.
int headerItemWidth(const QWidget *item, const QLabel *title) {
    return item == title
               ? title->fontMetrics().horizontalAdvance(title->text()) + 4
               : std::min(std::max(item->sizeHint().width(), item->minimumWidth()), item->maximumWidth());
}

} // namespace

void MainWindow::fitHeaderChips() {
    // Each chip's place is decided whole before any is shown or hidden: showing a chip lays the
    // header out at once, and a chip shown by the window's width and only then hidden for the
    // title left the title cut until the next pass of the event loop.
    const int w = width();
    struct ChipPlace {
        QWidget *chip;
        bool shown;
    };
    std::array<ChipPlace, 3> chips = {ChipPlace{offlineChip, w > 1259}, ChipPlace{saveStatusChip, w > 1139},
                                      ChipPlace{classesChip, w > 979}};
    const auto placeChips = [&chips] {
        for (const bool showing : {false, true})
            for (const ChipPlace &place : chips)
                if (place.chip && place.shown == showing) place.chip->setVisible(showing);
    };
    if (!sandboxButton) {
        placeChips();
        return;
    }

    const DatabaseManager *db = DatabaseManager::instance();
    const QString primary = db->primaryDatabasePath();
    const bool sandbox = !primary.isEmpty() && primary != db->databasePath();
    const QString whole = QStringLiteral("Sandbox: %1").arg(db->sandboxLabel());
    sandboxButton->ensurePolished();
    const QFontMetrics metrics = sandboxButton->fontMetrics();
    sandboxButton->setText(QString());
    const int padding = sandboxButton->sizeHint().width();

    // The room is what the header's other items leave, the page's title counted whole, so
    // neither the title nor the pill is cut at its ends. Where that is too little for the title,
    // and in a sandbox for the pill's whole name too, the "Offline Ready", "All changes saved" and
    // next-lesson chips step aside, in that order: which page is open, and in a sandbox where
    // the work is going, matter more.
    QWidget *header = sandboxButton->parentWidget();
    auto *row = header ? qobject_cast<QBoxLayout *>(header->layout()) : nullptr;
    int room = QWIDGETSIZE_MAX;
    const auto widthOf = [this](QWidget *item) { return headerItemWidth(item, breadcrumbLabel); };
    if (row && header->isVisible()) {
        const QMargins margins = row->contentsMargins();
        room = header->width() - margins.left() - margins.right() - (sandbox ? padding : 0);
        for (int i = 0; i < row->count(); ++i) {
            QWidget *item = row->itemAt(i)->widget();
            const auto place = std::find_if(chips.begin(), chips.end(),
                                            [item](const ChipPlace &chip) { return chip.chip == item; });
            const bool shown = place != chips.end() ? place->shown : !item || !item->isHidden();
            if (item && item != sandboxButton && shown) room -= widthOf(item) + row->spacing();
        }
        const int wanted = sandbox ? metrics.horizontalAdvance(whole) : 0;
        for (ChipPlace &place : chips) {
            if (!place.chip || !place.shown || wanted <= room) continue;
            room += widthOf(place.chip) + row->spacing();
            place.shown = false;
        }
    }
    placeChips();
    const QString least = QStringLiteral("Sandbox: \u2026");
    QString shown =
        metrics.elidedText(whole, Qt::ElideMiddle, std::max(room, metrics.horizontalAdvance(least)));
    // A button reads "&" as a mnemonic marker; the label is shown as it was typed.
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    sandboxButton->setText(shown);
    sandboxButton->setMinimumWidth(sandboxButton->sizeHint().width());
    headerFittedFor = headerFitInputs();
}

QList<int> MainWindow::headerFitInputs() const {
    QWidget *header = sandboxButton ? sandboxButton->parentWidget() : nullptr;
    const QLayout *row = header ? header->layout() : nullptr;
    if (!row) return {};
    QList<int> inputs{header->width()};
    for (int i = 0; i < row->count(); ++i)
        if (QWidget *item = row->itemAt(i)->widget(); item && item != sandboxButton)
            inputs << headerItemWidth(item, breadcrumbLabel);
    return inputs;
}

void MainWindow::refitHeaderOn(const QObject *watched, const QEvent *event) {
    // A chip's new text (the next lesson turning to the next teacher), a new look or a new width
    // of the header fits the chips again, and the header is laid out with them at once, so the
    // page's title never shows cut; a fit would change nothing where none of what it reads has.
    if (sandboxButton && watched == sandboxButton->parentWidget() &&
        (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize) &&
        headerFitInputs() != headerFittedFor) {
        fitHeaderChips();
        sandboxButton->parentWidget()->layout()->activate();
    }
}

} // namespace quellora
