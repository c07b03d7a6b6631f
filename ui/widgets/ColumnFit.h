#pragma once

#include <QVariant>
#include <Qt>

class QHeaderView;
class QSize;
class QTableView;

namespace quellora {

// How a column of a register takes its width (see fitColumnsToView).
enum class ColumnFit : int {
    // Dates, amounts, counts, short words: as wide as its widest value; never narrowed.
    Content,
    // Admission numbers, ISBNs, receipt numbers, tags, classes (a grade and stream, a pathway, a
    // curriculum): never narrower than the longest one shown, so a code is never cut to "…" (the
    // table scrolls sideways instead).
    Code,
    // Names of people, books, clubs, routes, subjects, and a name joined to its code or
    // reference ("Name (ADM-...)", "Mobile Money (REF)"): as wide as the longest one shown up to
    // 40 characters; only a longer name gives way (its tooltip holds it whole), never below
    // its header's width. A joined code stays whole while the name before it gives way; a
    // reference longer than a name's shortest gives way with the name (see joinedCodeStart).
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

// The characters of a name that show while free text gives way; a longer name may be cut to "…"
// when room is short.
inline constexpr int kWholeNameLength = 40;
// The characters of a name that always show: before a code, amount, date or status leaves the
// view, names give way down to these.
inline constexpr int kShortestNameLength = 24;
// The tooltip of a cell: a name or free text that may be cut holds its whole text there; nothing
// otherwise.
QVariant wholeNameTip(ColumnFit fit, const QString &text);

// The fit a model gives a column; Content when it gives none.
ColumnFit columnFitOf(const QTableView *table, int column);

// Sizes a table's columns to what they hold, and keeps doing so as the rows and the view's width
// change:
// - each column is as wide as its header and its widest value; only the few longest texts of a
//   column are measured, never every cell, so a register of thousands of rows fits as fast as
//   it reads;
// - a column with a starting width starts at it, and is wider when what it holds asks for more;
//   once the user has sized it, its width is the user's;
// - room left over goes to the stretch column; with ShareRoomAmongColumns it is shared evenly
//   among the columns sized by their contents. A name column takes none: it is never wider than
//   its longest name (or its header, or its starting width);
// - when the columns are wider than the view (less its vertical scroll bar, shown or brought by
//   the rows), the text columns give up width first, then the columns with a starting width
//   wider than what they hold, then the name columns, the widest first and those of one width
//   together, so every name column gives way alike:
//   texts down to textFloor, the others down to what they hold, names down to their longest
//   value's first 40 characters (none below its header's width); codes, amounts, dates, status
//   and classes never give way below their longest value. Where that is
//   not enough, headers wider than what their column holds go onto two lines (broken at a blank,
//   nothing cut; the header grows a line for every column), and names give way further, down
//   to the width of their first 24 characters; headers wrap only where that spares the table
//   its sideways scroll, or brings another code, amount, date or status whole into the view the
//   table opens on; where two lines still leave the table scrolling, a free text's header may
//   take a word a line if that brings more of them whole into view. Where a code, amount, date
//   or status would still stand past the view's edge as the register opens, the names and free
//   text after the columns that say whose a row is are shown after the last code, amount, date
//   or status instead, when that brings more of them whole into view (the model's order is
//   unchanged), and no column is left a sliver at the edge too narrow for "…". What still does
//   not fit
//   scrolls sideways, a whole column a step, with the same widths at every place of the bar;
//   a cell the view's edge cuts shows its text in its part in view, whole or ending in "…"
//   there (see RecordCellDelegate). A name joined to its code ("Name (ADM-...)") that is cut keeps its
//   code in view: the name before it gives way;
// - past the first place of the bar, the leading columns that say whose a row is (up to the
//   first name column, or else the first column, where they take no more than a third of the
//   view) stay over the view's left, drawn whole, and the bar scrolls the columns after them: a
//   row clicked there is chosen in the table at the place it stands;
// - a refresh of the rows keeps the horizontal scroll where the user left it.
void fitColumnsToView(QTableView *table, int stretchColumn, int textFloor = 120);
// The dynamic property under which a fitted table keeps its textFloor (an int, in pixels).
inline constexpr char kTextFloorProperty[] = "textFloor";
// The dynamic property under which a fitted table keeps the width its columns need once free
// text, wide headers and long names have given way (an int, in pixels).
inline constexpr char kLeastColumnsProperty[] = "leastColumnsWidth";
// The width a fitted table needs to show its columns without scrolling sideways: that width,
// its frame, a vertical scroll bar and its row header.
int leastWholeWidth(const QTableView *table);

// A view redraws the columns and rows resized in it on timers of its own, which come round only
// after the frame already asked for, and so drew the register a second time: this takes them
// now, for a view whose resizing is done before it is drawn. The view's laying out it did later
// is then done at once: a register read again as a search is typed keeps its timers, so each
// keystroke's read stays the read alone.
void redrawResizedNow(QTableView *table);
// The size the header's style gives a section with its label on two lines, broken at the blank
// that leaves it narrowest; its one-line size where the label has no blank to break at.
QSize twoLineHeaderSize(const QHeaderView *header, int column);
// The same with the label broken at every blank, a word a line.
QSize stackedHeaderSize(const QHeaderView *header, int column);
// The stretchColumn of a table where every column stretches.
inline constexpr int ShareRoomAmongColumns = -2;

} // namespace quellora
