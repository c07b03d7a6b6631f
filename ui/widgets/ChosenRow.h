#pragma once

#include "ui/widgets/RecordTableModel.h"

#include <QAbstractItemView>
#include <QScrollBar>

#include <algorithm>

namespace quellora {

// The row of a register the user chose: the current row while it is selected; -1 otherwise. A
// view makes its first row current, unselected, when it takes the focus by a key, and a read
// leaves no row current: neither is anybody's choice, so no action may take it.
int chosenRow(const QAbstractItemView *view);

// The register read again through update(), keeping the user's choice: the record of the same id
// stays chosen while the read still lists it, and otherwise no row is chosen (the row at the same
// place then holds a record nobody chose). The columns the user scrolled to stay.
template <class Record, typename Update>
void keepChosenRecord(QAbstractItemView *view, RecordTableModel<Record> *model, Update update) {
    const Record *before = model->recordAt(chosenRow(view));
    const auto id = before ? before->id : 0;
    const int column = view->currentIndex().column();
    update();
    if (id <= 0) return;
    const QList<Record> &records = model->records();
    for (int row = 0; row < records.size(); ++row) {
        if (records.at(row).id != id) continue;
        QScrollBar *across = view->horizontalScrollBar();
        const int scrolled = across->value();
        view->setCurrentIndex(model->index(row, std::max(column, 0)));
        across->setValue(scrolled);
        return;
    }
}

// The title and sentence with which an action for one learner refuses when nobody is chosen,
// the same a form's learner box gives.
QString noLearnerChosenTitle();
QString noLearnerChosenText();
// Says so over parent, when the row chosen is nobody's: false then, and the action does nothing.
bool checkLearnerChosen(QWidget *parent, int learnerId);

} // namespace quellora
