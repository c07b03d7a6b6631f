#pragma once

#include "ui/widgets/ChosenRow.h"
#include "ui/widgets/RecordTableModel.h"

#include <QList>
#include <QString>
#include <QTableView>

class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace quellora::staff {

// The top every tab of the staff page begins with: the tab's title over its totals line, which
// the tab's refresh writes.
struct StaffTabHead {
    QVBoxLayout *layout = nullptr;
    QLabel *summary = nullptr;
};
// Gives the tab its layout (margins 12, spacing 10) with the title and the totals line in it; the
// totals line is named for tests.
StaffTabHead makeStaffTabHead(QWidget *tab, const QString &title, const QString &summaryName);

// A tab's search box: at least 180 wide, with its clear button, named for tests.
QLineEdit *makeTabSearch(QWidget *tab, const QString &objectName, const QString &placeholder);
// A tab's filter drop-down, at least ten characters wide, named for tests.
QComboBox *makeTabFilter(QWidget *tab, const QString &objectName);

// The catalogue's short name of a curriculum: the id normalised (with the grade level, when the
// id alone names none) and looked up.
QString curriculumShortName(const QString &curriculumId, const QString &gradeLevel = QString());

// Reads the register again in place through read(&records) (see RecordTableModel::refreshRecords);
// the record chosen stays chosen while the read still has it, so an action repeated on a row
// finds the same record, and no other record is chosen in its place.
template <class Record, typename Read>
void rereadRecords(QTableView *table, RecordTableModel<Record> *model, Read read) {
    keepChosenRecord(table, model, [&] { model->refreshRecords(read); });
}

// Puts a new read in the register, keeping the current row as rereadRecords does.
template <class Record>
void showRecords(QTableView *table, RecordTableModel<Record> *model, QList<Record> rows) {
    rereadRecords(table, model, [&rows](QList<Record> *held) { *held = std::move(rows); });
}

} // namespace quellora::staff
