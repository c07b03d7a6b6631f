#include "ui/widgets/FormDiscard.h"

#include "ui/widgets/Prompts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QSet>

namespace quellora {

namespace {

constexpr char kGuarded[] = "quelloraAsksBeforeDiscarding";

// Whether the form is to stay open: it holds typing and the person, asked, keeps it. An ended
// session's close asks nothing; nobody is there to answer.
bool keepsTyping(QDialog *form) {
    if (!typedInto(form) || Prompts::sessionEnded()) return false;
    return !Prompts::instance()->question(form, QStringLiteral("Discard What Was Typed?"),
                                          QStringLiteral("This form holds what you typed, which is not "
                                                         "saved. Discard it and close the form?"));
}

// Every Cancel the form was given asks first: a button box's and a footer's own button alike. A
// Cancel already held is wired to the form's reject no longer, so it is held once.
void holdCancels(QDialog *form) {
    const auto cancel = [form] { cancelForm(form); };
    // Qt's own input box wires its Cancel by name, which a disconnect by pointer does not find.
    for (QDialogButtonBox *box : form->findChildren<QDialogButtonBox *>())
        if (QObject::disconnect(box, &QDialogButtonBox::rejected, form, &QDialog::reject) ||
            QObject::disconnect(box, SIGNAL(rejected()), form, SLOT(reject())))
            QObject::connect(box, &QDialogButtonBox::rejected, form, cancel);
    for (QAbstractButton *button : form->findChildren<QAbstractButton *>())
        if (QObject::disconnect(button, &QAbstractButton::clicked, form, &QDialog::reject))
            QObject::connect(button, &QAbstractButton::clicked, form, cancel);
}

// Holds Escape and the window's close of a form, and counts a choice made by the mouse as typing.
class DiscardGuard : public QObject {
public:
    explicit DiscardGuard(QDialog *form) : QObject(form), m_form(form) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != m_form) return false;
        switch (event->type()) {
        case QEvent::Show:
            followChoices();
            // Qt's input box makes its buttons only as it is shown.
            holdCancels(m_form);
            return false;
        case QEvent::KeyPress:
            if (!static_cast<QKeyEvent *>(event)->matches(QKeySequence::Cancel)) return false;
            break;
        case QEvent::Close:
            // The close of a form done with (accepted or rejected) never reaches here: QDialog
            // eats it before any filter installed earlier.
            break;
        default:
            return false;
        }
        event->accept();
        if (keepsTyping(m_form)) {
            if (event->type() == QEvent::Close) event->ignore();
            return true;
        }
        m_form->reject();
        if (event->type() == QEvent::Close && m_form->isVisible()) event->ignore();
        return true;
    }

private:
    // The fields are made after the form, so they are followed once it is shown.
    void followChoices() {
        const auto mark = [this] { markTypedInto(m_form); };
        for (QComboBox *box : m_form->findChildren<QComboBox *>())
            if (follow(box)) connect(box, &QComboBox::activated, this, mark);
        for (QAbstractButton *button : m_form->findChildren<QAbstractButton *>())
            if (button->isCheckable() && follow(button))
                connect(button, &QAbstractButton::clicked, this, mark);
    }
    bool follow(QObject *field) {
        if (m_followed.contains(field)) return false;
        m_followed.insert(field);
        return true;
    }

    QDialog *m_form;
    QSet<QObject *> m_followed;
};

} // namespace

void askBeforeDiscarding(QDialog *form) {
    // Held once, however often asked: a form made by the kit is held again when it is run.
    if (!form->property(kGuarded).toBool()) {
        form->setProperty(kGuarded, true);
        form->installEventFilter(new DiscardGuard(form));
    }
    holdCancels(form);
}

void cancelForm(QDialog *form) {
    if (!keepsTyping(form)) form->reject();
}

} // namespace quellora
