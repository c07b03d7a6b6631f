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
// Lets the arrow keys choose a row wherever they cannot move: on a register of one row (or at its
// first or last row) the row made current by the focus is chosen by Up, Down, Home, End and the
// page keys, as the view chooses the row it moves to everywhere else. Every register view has it.
void chooseRowsByArrowKeys(QAbstractItemView *view);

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
// "None of the school's learners is in a class you teach, so <soWhat>.", with where a teacher's
// classes come from.
QString notInYourClassesText(const QString &soWhat);
// What a form with no learner to offer says: to a user held to their classes while the register
// has learners out of their reach (a teacher of no class), that none is in their classes, never
// that the school has none; otherwise enrolFirst, the form's own sentence.
QString noLearnerOfferedText(bool othersOutOfReach, const QString &enrolFirst);

} // namespace quellora
