#pragma once

#include <QList>

class QSplitter;
class QWidget;

namespace quellora {

// Keeps a splitter's panes side by side only while every register in them shows its columns
// whole beside the others, and stacks them otherwise, so no register scrolls sideways because
// its neighbour took the room. Decided again as the splitter's width changes and as a register's
// rows ask for more or less. Side by side, each pane starts at what its registers need and the
// room left is shared in that proportion; stacked, the panes start at stackedSizes. A page
// narrower than pageStacksBelow pixels keeps them stacked whatever its registers hold.
void stackPanesForRegisters(QSplitter *splitter, const QList<int> &stackedSizes, QWidget *page = nullptr,
                            int pageStacksBelow = 0);

// The width a pane needs for its registers to show their columns whole, and never less than its
// own layout's least.
int paneWholeWidth(const QWidget *pane);

} // namespace quellora
