#pragma once

#include "ui/widgets/ColumnFit.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QFormLayout;
class QLabel;
class QLineEdit;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

namespace quellora {

// A column of a register table: its header and how it takes its width (see fitColumnsToView).
struct RecordColumnSpec {
    RecordColumnSpec(QString headerText, ColumnFit columnFit = ColumnFit::Content, int startingWidth = 0)
        : header(std::move(headerText)), fit(columnFit), startWidth(startingWidth) {}
    QString header;
    ColumnFit fit;
    // A column the user sizes starts this wide; 0: sized by its contents.
    int startWidth;
};

// The register tables of the desk pages (library, boarding and welfare, devices): a fixed list
// of columns, read-only cells, no row numbers, every column as wide as its text but one that
// takes the room left (see fitColumnsToView). The view never sorts, so a row is also the index of
// its record in the list the page last read; the page's actions rely on that.
struct RecordTableLook {
    bool wholeRows = true;
    bool alternatingRows = true;
    // How narrow a free-text column may get before the table scrolls.
    int textFloor = 70;
};
QTableWidget *makeRecordTableWidget(const QList<RecordColumnSpec> &columns, int stretchColumn,
                                    QWidget *parent, RecordTableLook look = {});
// Replaces every row with the texts given, one list a row; nothing the last read put on a cell
// (an ink, an id) stays.
void fillRecordTable(QTableWidget *table, const QList<QStringList> &rows);
// The same, then mark puts inks and ids on the cells of the new rows; what the last read put on
// a cell and mark does not put on again is taken off. The cells change without a signal a cell,
// which would cost a relayout check for each of thousands of them: the view is told once.
void fillRecordTable(QTableWidget *table, const QList<QStringList> &rows, const std::function<void()> &mark);
// The cell's text in an ink of the theme (see ThemeTokens).
void inkCell(QTableWidget *table, int row, int column, const char *token);

// The bold heading above a table in a pane of a page.
QLabel *makePaneHeading(const QString &text, QWidget *parent);
// A summary line over a tab: one line of totals on a panel in the tab's own tone.
QLabel *makeSummaryPanel(const char *tone, QWidget *parent);
// A notice over a register that it could not be read, hidden until then, so an empty table is
// never taken for a register that holds nothing. showReadFailure shows it while error holds
// the database's text (its tooltip) and hides it once a read succeeds.
QLabel *makeReadFailureNotice(const QString &text, const QString &objectName, QWidget *parent);
void showReadFailure(QLabel *notice, const QString &error);

// A modal form of labelled rows; addSaveCancel (or addOkCancel) closes it. The dialog is the
// page's child and is sized to the screen by fitWindowToScreen.
struct FormDialog {
    QDialog *dialog = nullptr;
    QFormLayout *form = nullptr;
};
FormDialog makeFormDialog(QWidget *parent, const QString &title, int width, int height, int minWidth,
                          int minHeight);
void addSaveCancel(const FormDialog &form);
// Roomier rows for the longer forms: margins of 16, spacing of 10.
void spaceFormOut(const FormDialog &form);
void addOkCancel(const FormDialog &form);
// Runs the form through Prompts; true when it was accepted. Its fields stay readable until the
// event loop next runs, when the dialog is deleted. Save (or OK) is refused, the form staying
// open, while a number box shows a figure outside its range (checkTypedFigures).
bool runFormDialog(const FormDialog &form);
// The same for a form that stores what was typed: Save (or OK) runs save, which validates and
// writes, and the form closes only when save returns true. A refusal keeps the form open with
// everything typed in it, save having said why (over the form, form.dialog as the parent); save
// runs only once every number box shows a value within its range, every learner box names a
// learner and every choice started unchosen is made (checkChoicesMade).
// True when the form was saved.
bool runFormDialog(const FormDialog &form, const std::function<bool()> &save);
// A line field of such a form, named so that tests can fill it.
QLineEdit *makeFormLine(const QString &objectName, const QString &placeholder, QWidget *parent);

} // namespace quellora
