/*
 * Decides which row of a view counts as chosen, lets keys choose a row they cannot move from, and
 * words the refusals for a missing learner. The key filter and chosenRow share one test: the
 * current index must be valid and selected. Once the filter has selected the current row,
 * chosenRow returns it instead of -1.
 */
#include "ui/widgets/ChosenRow.h"

#include "ui/widgets/Prompts.h"

#include <QItemSelectionModel>
#include <QKeyEvent>

namespace quellora {

namespace {

class ArrowKeyChoice : public QObject {
public:
    explicit ArrowKeyChoice(QAbstractItemView *view) : QObject(view), m_view(view) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != m_view || event->type() != QEvent::KeyPress) return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Shift or Ctrl with an arrow keeps the view's own meaning; the keypad flag is let through
        // because some platforms set it on plain arrow keys.
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        const bool back =
            key->key() == Qt::Key_Up || key->key() == Qt::Key_Home || key->key() == Qt::Key_PageUp;
        const bool on =
            key->key() == Qt::Key_Down || key->key() == Qt::Key_End || key->key() == Qt::Key_PageDown;
        QItemSelectionModel *selection = m_view->selectionModel();
        const QModelIndex current = m_view->currentIndex();
        if ((!back && !on) || !selection || !current.isValid() || selection->isSelected(current))
            return false;
        // Where the key moves the current row the view chooses the row it comes to; where it
        // cannot move, the view chooses nothing, and a register of one row could not be chosen by
        // the keys at all.
        const int rows = m_view->model()->rowCount(current.parent());
        // With three rows and row 0 current, Up is handled here and Down goes to the view; with
        // one row, both are handled here.
        if ((back && current.row() > 0) || (on && current.row() < rows - 1)) return false;
        // NoUpdate is zero, so outside row selection it adds nothing to the flags below.
        const QItemSelectionModel::SelectionFlags rowsToo =
            m_view->selectionBehavior() == QAbstractItemView::SelectRows ? QItemSelectionModel::Rows
                                                                         : QItemSelectionModel::NoUpdate;
        selection->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect | rowsToo);
        return true;
    }

private:
    QAbstractItemView *m_view;
};

} // namespace

// The view must not be null, as it is used unchecked.
int chosenRow(const QAbstractItemView *view) {
    const QModelIndex current = view->currentIndex();
    const QItemSelectionModel *selection = view->selectionModel();
    return current.isValid() && selection && selection->isSelected(current) ? current.row() : -1;
}

void chooseRowsByArrowKeys(QAbstractItemView *view) {
    // The view is the filter's parent and deletes it.
    if (view) view->installEventFilter(new ArrowKeyChoice(view));
}

QString noLearnerChosenTitle() {
    return QStringLiteral("No Learner Chosen");
}

QString noLearnerChosenText() {
    return QStringLiteral("Choose a learner from the list. Nothing was saved.");
}

bool checkLearnerChosen(QWidget *parent, int learnerId) {
    // Zero and negative ids count as nobody.
    if (learnerId > 0) return true;
    Prompts::instance()->warning(parent, noLearnerChosenTitle(), noLearnerChosenText());
    return false;
}

QString notInYourClassesText(const QString &soWhat) {
    // soWhat lands mid-sentence, so pass a clause without a capital or full stop.
    return QStringLiteral(
               "None of the school's learners is in a class you teach, so %1. Your classes are your "
               "homeroom class and the classes you teach on the timetable, as your staff record "
               "gives them.")
        .arg(soWhat);
}

QString noLearnerOfferedText(bool othersOutOfReach, const QString &enrolFirst) {
    return othersOutOfReach ? notInYourClassesText(QStringLiteral("there is nobody to choose here"))
                            : enrolFirst;
}

} // namespace quellora
