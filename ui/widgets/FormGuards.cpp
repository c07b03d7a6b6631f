#include "ui/widgets/FormGuards.h"

#include "ui/widgets/Prompts.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QObject>
#include <QScrollArea>
#include <QWidget>

namespace quellora {

namespace {

const char *const kGuardName = "quelloraWheelGuard";

// The box's range as the message of a refusal names it: "100.00 to 5,000,000.00", with the
// box's prefix (a currency) and decimals.
QString figureRangeText(const QAbstractSpinBox *box) {
    QLocale locale = box->locale();
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    QString prefix, low, high;
    if (const auto *whole = qobject_cast<const QSpinBox *>(box)) {
        prefix = whole->prefix();
        low = locale.toString(whole->minimum());
        high = locale.toString(whole->maximum());
    } else if (const auto *decimal = qobject_cast<const QDoubleSpinBox *>(box)) {
        prefix = decimal->prefix();
        low = locale.toString(decimal->minimum(), 'f', decimal->decimals());
        high = locale.toString(decimal->maximum(), 'f', decimal->decimals());
    }
    return QStringLiteral("%1%2 to %1%3").arg(prefix, low, high);
}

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

// The name a form gives a box: the label of its row (or of the row the box is part of), else its
// accessible name; without the marks that end a label.
QString fieldName(QAbstractSpinBox *box, QWidget *form) {
    QString name;
    const QList<QFormLayout *> layouts = form->findChildren<QFormLayout *>();
    for (QWidget *at = box; at && at != form && name.isEmpty(); at = at->parentWidget())
        for (const QFormLayout *layout : layouts)
            if (const auto *label = qobject_cast<const QLabel *>(layout->labelForField(at))) {
                name = label->text();
                break;
            }
    if (name.isEmpty()) name = box->accessibleName();
    while (!name.isEmpty() && (name.back() == u':' || name.back() == u'*' || name.back().isSpace()))
        name.chop(1);
    return name;
}

// What the box shows, without its prefix and suffix.
QString shownFigure(const QAbstractSpinBox *box) {
    if (const auto *whole = qobject_cast<const QSpinBox *>(box)) return whole->cleanText();
    if (const auto *decimal = qobject_cast<const QDoubleSpinBox *>(box)) return decimal->cleanText();
    return box->text().trimmed();
}

} // namespace

template <typename Box> QValidator::State TypedFigureBox<Box>::validate(QString &input, int &pos) const {
    // What the box cannot take as its value is still on its way to one as far as the keys go: it
    // stays on screen, and the check refuses it at Save.
    const QValidator::State state = Box::validate(input, pos);
    return state == QValidator::Invalid ? QValidator::Intermediate : state;
}

template <typename Box> void TypedFigureBox<Box>::focusOutEvent(QFocusEvent *event) {
    const bool typedOutside = !showsFigureInRange(this);
    const QString typed = this->lineEdit()->text();
    Box::focusOutEvent(event);
    // The box has put its last value back; what was typed stays on screen for the check to refuse.
    if (typedOutside && this->lineEdit()->text() != typed) this->lineEdit()->setText(typed);
}

template <typename Box> void TypedFigureBox<Box>::keyPressEvent(QKeyEvent *event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !showsFigureInRange(this)) {
        // Left to the form as it stands: its default button runs the check, which refuses it.
        event->ignore();
        return;
    }
    Box::keyPressEvent(event);
}

template class TypedFigureBox<QSpinBox>;
template class TypedFigureBox<QDoubleSpinBox>;

bool showsFigureInRange(const QAbstractSpinBox *box) {
    QString text = box->text();
    int position = 0;
    return box->validate(text, position) == QValidator::Acceptable;
}

bool checkTypedFigures(QWidget *form) {
    if (!form) return true;
    for (QAbstractSpinBox *box : form->findChildren<QAbstractSpinBox *>()) {
        if (!box->isVisibleTo(form) || !box->isEnabled() || box->isReadOnly()) continue;
        if (showsFigureInRange(box)) {
            // A box that follows the keys only at the end of an edit holds its last value until then.
            box->interpretText();
            continue;
        }
        const QString name = fieldName(box, form);
        const QString typed = shownFigure(box);
        Prompts::instance()->warning(
            form, QStringLiteral("Figure Out of Range"),
            QStringLiteral("%1 takes a figure from %2; %3 Nothing was saved.")
                .arg(name.isEmpty() ? QStringLiteral("This box") : name, figureRangeText(box),
                     typed.isEmpty() ? QStringLiteral("the box is empty.")
                                     : QStringLiteral("\"%1\" is outside that range.").arg(typed)));
        box->setFocus(Qt::OtherFocusReason);
        bringIntoView(box);
        return false;
    }
    return true;
}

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
