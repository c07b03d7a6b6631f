#include "ui/widgets/FormGuards.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QObject>
#include <QScrollArea>
#include <QWidget>

namespace quellora {

namespace {

const char *const kGuardName = "quelloraWheelGuard";

// The combo box or spin box a widget is, or is part of (the line edit inside a spin box).
QWidget *valueBoxOf(QObject *object) {
    for (QObject *at = object; at && at->isWidgetType(); at = at->parent()) {
        if (qobject_cast<QComboBox *>(at) || qobject_cast<QAbstractSpinBox *>(at))
            return static_cast<QWidget *>(at);
        if (static_cast<QWidget *>(at)->isWindow()) break;
    }
    return nullptr;
}

// The wheel must not give a box the focus either, or the first turn would arm it.
void holdStill(QWidget *box) {
    if (box->focusPolicy() == Qt::WheelFocus) box->setFocusPolicy(Qt::StrongFocus);
}

class WheelGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Polish) {
            if (qobject_cast<QComboBox *>(watched) || qobject_cast<QAbstractSpinBox *>(watched))
                holdStill(static_cast<QWidget *>(watched));
            return false;
        }
        if (event->type() != QEvent::Wheel) return false;
        QWidget *box = valueBoxOf(watched);
        if (!box || box->hasFocus() || box->isAncestorOf(QApplication::focusWidget())) return false;
        // The page or form that scrolls gets the turn of the wheel the box was not meant to take.
        for (QWidget *parent = box->parentWidget(); parent; parent = parent->parentWidget()) {
            if (auto *area = qobject_cast<QAbstractScrollArea *>(parent)) {
                QCoreApplication::sendEvent(area->viewport(), event);
                return true;
            }
            if (parent->isWindow()) break;
        }
        // Unaccepted, a turn of the wheel goes on to the box's parents.
        event->ignore();
        return true;
    }
};

} // namespace

void keepWheelForScrolling(QApplication *app) {
    if (!app || app->findChild<QObject *>(QLatin1String(kGuardName), Qt::FindDirectChildrenOnly)) return;
    auto *guard = new WheelGuard(app);
    guard->setObjectName(QLatin1String(kGuardName));
    app->installEventFilter(guard);
    // Boxes already made were polished before the guard was there.
    for (QWidget *widget : QApplication::allWidgets())
        if (qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractSpinBox *>(widget)) holdStill(widget);
}

void bringIntoView(QWidget *field) {
    if (!field) return;
    QWidget *inner = field;
    for (QWidget *parent = field->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(parent); area && area->widget()) {
            area->ensureWidgetVisible(inner);
            inner = area;
        }
        if (parent->isWindow()) break;
    }
}

} // namespace quellora
