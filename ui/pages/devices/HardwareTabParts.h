#pragma once

#include "ui/widgets/RecordTables.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
class QWidget;

namespace quellora {

// The roles a device can be given, as the role boxes list them.
const QStringList &deviceRoles();

// What the hardware page's tabs build alike.
namespace hardware {

// A button styled by its object name, as the page's buttons are named.
QPushButton *namedButton(const QString &text, const char *objectName, QWidget *parent);
QLabel *plainLabel(const QString &text, QWidget *parent);
// A label and its field (or several) side by side, without margins; the widget at stretchIndex
// takes the room left.
QWidget *labelledRow(const QList<QWidget *> &widgets, QWidget *parent, int stretchIndex = -1);
// An editable box of sample values that keeps its width whatever it lists.
QComboBox *sampleBox(int minimumLength, int minimumWidth, const QString &placeholder, QWidget *parent);
// The layout of a tab's page: margins 12, spacing 10.
QVBoxLayout *tabLayout(QWidget *tab);
// Fills a box of sample values anew, first one chosen; a box already holding them is left
// with the first chosen, as a refill would leave it, without the refill's relayout.
void showChoices(QComboBox *box, const QStringList &texts);

// Replaces a register table's rows with the records' cells, in the records' order, so that a row
// is also the index of its record; mark, when given, puts inks and ids on them (see
// fillRecordTable).
template <typename Record, typename Cells>
void fillTable(QTableWidget *table, const QList<Record> &records, Cells cells,
               const std::function<void()> &mark = {}) {
    QList<QStringList> rows;
    rows.reserve(records.size());
    for (const Record &record : records)
        rows << cells(record);
    fillRecordTable(table, rows, mark);
}

} // namespace hardware

} // namespace quellora
