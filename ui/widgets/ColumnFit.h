#pragma once

#include <QList>

class QTableView;

namespace quellora {

// Sizes a table's columns to what they hold, and keeps doing so as the rows and the view's width
// change:
// - each column is as wide as its header and its widest text (over the first rows the header
//   measures, see QHeaderView::resizeContentsPrecision);
// - room left over goes to the stretch column, so a wide screen shows whole names instead of a
//   blank band at the right;
// - when the columns are wider than the view, the elastic columns (long free texts) give up
//   width down to a floor, widest first, so the short columns at the end (amounts, badges)
//   stay in view; only what still does not fit scrolls;
// - a refresh of the rows keeps the horizontal scroll where the user left it.
// The user can still drag a column wider or narrower; the next refresh sizes it again.
void fitColumnsToView(QTableView *table, int stretchColumn, const QList<int> &elasticColumns = {},
                      int elasticFloor = 120);

} // namespace quellora
