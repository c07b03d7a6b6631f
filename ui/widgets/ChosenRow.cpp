#include "ui/widgets/ChosenRow.h"

#include "ui/widgets/Prompts.h"

#include <QItemSelectionModel>

namespace quellora {

int chosenRow(const QAbstractItemView *view) {
    const QModelIndex current = view->currentIndex();
    const QItemSelectionModel *selection = view->selectionModel();
    return current.isValid() && selection && selection->isSelected(current) ? current.row() : -1;
}

QString noLearnerChosenTitle() {
    return QStringLiteral("No Learner Chosen");
}

QString noLearnerChosenText() {
    return QStringLiteral("Choose a learner from the list. Nothing was saved.");
}

bool checkLearnerChosen(QWidget *parent, int learnerId) {
    if (learnerId > 0) return true;
    Prompts::instance()->warning(parent, noLearnerChosenTitle(), noLearnerChosenText());
    return false;
}

} // namespace quellora
