#pragma once

#include <QSize>
#include <QString>

class QComboBox;
class QDialog;
class QGridLayout;
class QPushButton;
class QWidget;

namespace quellora::staff {

// What a form of the staff page shows around its fields.
struct ModalFormSpec {
    QString windowTitle;
    QSize size;
    QSize minimum;
    QString title;
    QString subtitle;
    char16_t icon = 0;
    QString cardTitle;
    QString actionText;
    QString actionName;
};

// A modal form: the kit's header, one section card of fields in a grid (spacing 16 by 12) on the
// light form ground, which scrolls on a short screen, and the footer with "Cancel" and the
// form's action. Cancel rejects the form; what the action does is the caller's: it checks and
// saves, and accepts the form only when that worked, so a refusal keeps what was typed.
struct ModalForm {
    QDialog *dialog = nullptr;
    QGridLayout *grid = nullptr;
    QPushButton *action = nullptr;
};
ModalForm makeModalForm(QWidget *parent, const ModalFormSpec &spec);

// Runs the form through Prompts and lets it go afterwards; true when it was accepted.
bool runModalForm(const ModalForm &form);

// A drop-down of the forms, named for tests, that long entries do not make wider than the form.
QComboBox *makeFormCombo(const QString &objectName, QWidget *parent, bool editable = false);

} // namespace quellora::staff
