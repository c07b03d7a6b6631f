#pragma once

#include <QSize>
#include <QString>

#include <functional>

class QComboBox;
class QDialog;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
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
    // The scrolling column the cards stand in.
    QVBoxLayout *column = nullptr;
};
ModalForm makeModalForm(QWidget *parent, const ModalFormSpec &spec);
// Another section card under the form's last one, its fields in a grid spaced as the first.
QGridLayout *addFormCard(const ModalForm &form, const QString &title);

// Runs the form through Prompts and lets it go afterwards; true when it was accepted.
bool runModalForm(const ModalForm &form);
// The same for a form that stores what was typed: the action runs save, which checks and writes,
// and the form closes only when save returns true; a refusal (said by save, over the form) keeps
// it open with its input, as does a number box showing a figure outside its range
// (checkTypedFigures), before save runs. True when the form was saved.
bool runModalForm(const ModalForm &form, const std::function<bool()> &save);

// A drop-down of the forms, named for tests, that long entries do not make wider than the form.
QComboBox *makeFormCombo(const QString &objectName, QWidget *parent, bool editable = false);
// A line field of the forms, named for tests, holding the text given.
QLineEdit *formLine(const QString &objectName, const QString &text, QWidget *parent,
                    const QString &placeholder = QString());
// The catalogue's curricula as "flag  name" with their ids as data, the one of the id given chosen
// (else the first).
QComboBox *makeCurriculumCombo(const QString &objectName, QWidget *parent, const QString &curriculumId);

} // namespace quellora::staff
