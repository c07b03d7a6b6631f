#pragma once

#include <Qt>

class QTableView;

namespace quellora {

// How a column of a register takes its width (see fitColumnsToView).
enum class ColumnFit : int {
    // Dates, amounts, counts, short words: as wide as its widest value; never narrowed.
    Content,
    // Admission numbers, ISBNs, receipt numbers, tags: never narrower than the longest one
    // shown, so a code is never cut to "…" (the table scrolls sideways instead).
    Code,
    // Names of people, books, houses: may give way, but never below its header's width.
    Name,
    // Free text (symptoms, notes, summaries): may give way down to the table's floor, but never
    // below its header's width.
    Text,
};

// A register's model tells the fitter how its columns take their width through headerData
// (horizontal) under these roles: a ColumnFit (as int), and a starting width in pixels for a
// column the user sizes (0: none).
inline constexpr int ColumnFitRole = Qt::UserRole + 81;
inline constexpr int ColumnStartWidthRole = Qt::UserRole + 82;

// The fit a model gives a column; Content when it gives none.
ColumnFit columnFitOf(const QTableView *table, int column);

// Sizes a table's columns to what they hold, and keeps doing so as the rows and the view's width
// change:
// - each column is as wide as its header and its widest value; only the few longest texts of a
//   column are measured, never every cell, so a register of thousands of rows fits as fast as
//   it reads;
// - a column with a starting width starts at it and is then the user's to size;
// - room left over goes to the stretch column, so a wide screen shows whole names instead of a
//   blank band at the right; with ShareRoomAmongColumns it is shared evenly among the columns
//   sized by their contents;
// - when the columns are wider than the view, the name and text columns give up width, widest
//   first, names down to their header's width and texts down to textFloor (and never below
//   their header's width either); codes, amounts and
//   dates never do: what still does not fit scrolls sideways;
// - a refresh of the rows keeps the horizontal scroll where the user left it.
void fitColumnsToView(QTableView *table, int stretchColumn, int textFloor = 120);
// The stretchColumn of a table where every column stretches.
inline constexpr int ShareRoomAmongColumns = -2;

} // namespace quellora
