#include "ui/widgets/FormGuards.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace quellora {

namespace {

class WheelGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Wheel) return false;
        auto *box = qobject_cast<QWidget *>(watched);
        if (!box || box->hasFocus()) return false;
        // The form's scroll area gets the turn of the wheel the box was not meant to take.
        for (QWidget *parent = box->parentWidget(); parent; parent = parent->parentWidget()) {
            if (auto *area = qobject_cast<QAbstractScrollArea *>(parent)) {
                QCoreApplication::sendEvent(area->viewport(), event);
                return true;
            }
        }
        event->ignore();
        return true;
    }
};

} // namespace

void keepWheelForScrolling(QWidget *form) {
    if (!form) return;
    auto *guard = new WheelGuard(form);
    const auto guardBox = [guard](QWidget *box) {
        // The wheel must not give the focus either, or the first turn would arm the box.
        box->setFocusPolicy(Qt::StrongFocus);
        box->installEventFilter(guard);
    };
    for (QComboBox *box : form->findChildren<QComboBox *>())
        guardBox(box);
    for (QAbstractSpinBox *box : form->findChildren<QAbstractSpinBox *>())
        guardBox(box);
}

} // namespace quellora
