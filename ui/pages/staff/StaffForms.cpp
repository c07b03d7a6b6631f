/*
 * Builds the staff dialogs' common frame (header, scrolling body of cards, footer with Cancel and
 * an action button) and runs it modally. makeModalForm returns the pieces in a ModalForm; callers
 * fill its grid, add further cards with addFormCard, then pass it to runModalForm. Running a form
 * also schedules its dialog for deletion, so a ModalForm serves one run. The remaining helpers
 * make the named input fields that go into the grids.
 */
#include "ui/pages/staff/StaffForms.h"

#include "core/curriculum/CurriculumRegistry.h"

#include "ui/widgets/FormDiscard.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quellora::staff {

ModalForm makeModalForm(QWidget *parent, const ModalFormSpec &spec) {
    auto *dialog = new QDialog(parent);
    dialog->setWindowTitle(spec.windowTitle);
    fitWindowToScreen(dialog, spec.size.width(), spec.size.height(), spec.minimum.width(),
                      spec.minimum.height());

    auto *outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(makeModalHeader(spec.title, spec.subtitle, spec.icon, dialog));

    auto *scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleRole(scroll, "paperSoftScroll");
    auto *body = new QWidget(scroll);
    // The form stays light in both themes, as the header and footer around it do.
    setStyleRole(body, "paperSoftForm");
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(22, 18, 22, 18);
    column->setSpacing(14);
    // Must be in the column before the first card: addFormCard inserts at count() - 1, which is 0
    // with the stretch alone and 1 once one card is there.
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto *action = new QPushButton(spec.actionText, dialog);
    action->setObjectName(spec.actionName);
    outer->addWidget(makeModalFooter(cancel, action, dialog));
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { cancelForm(dialog); });
    askBeforeDiscarding(dialog);
    // The grid starts null because addFormCard needs the column from this same struct to make the
    // first card.
    ModalForm form{dialog, nullptr, action, column};
    form.grid = addFormCard(form, spec.cardTitle);
    return form;
}

QGridLayout *addFormCard(const ModalForm &form, const QString &title) {
    QFrame *card = makeFormSectionCard(title, form.column->parentWidget());
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    // The cast relies on the section card having a QVBoxLayout as its layout.
    static_cast<QVBoxLayout *>(card->layout())->addLayout(grid);
    // Above the stretch that keeps the cards at the top of a tall form.
    form.column->insertWidget(form.column->count() - 1, card);
    return grid;
}

bool runModalForm(const ModalForm &form) {
    const int result = Prompts::instance()->exec(form.dialog);
    // Deletion waits for the event loop, so the caller can still read the fields right after this
    // returns.
    form.dialog->deleteLater();
    return result == QDialog::Accepted;
}

// The action button first checks the typed figures, then calls save; if either gives false the
// dialog stays open with its input, and the user can try again.
bool runModalForm(const ModalForm &form, const std::function<bool()> &save) {
    // Lives as long as this call, so save never runs once the form is done with.
    QObject saving;
    QObject::connect(form.action, &QPushButton::clicked, &saving, [&form, &save] {
        if (checkTypedFigures(form.dialog) && save()) form.dialog->accept();
    });
    return runModalForm(form);
}

QComboBox *makeFormCombo(const QString &objectName, QWidget *parent, bool editable) {
    auto *combo = new QComboBox(parent);
    combo->setObjectName(objectName);
    combo->setEditable(editable);
    // Sizes the box by the minimum length below, so a long entry does not widen the form.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(16);
    return combo;
}

QLineEdit *formLine(const QString &objectName, const QString &text, QWidget *parent,
                    const QString &placeholder) {
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(placeholder);
    return edit;
}

QComboBox *makeCurriculumCombo(const QString &objectName, QWidget *parent, const QString &curriculumId) {
    QComboBox *combo = makeFormCombo(objectName, parent);
    for (const CurriculumDefinition &entry : CurriculumRegistry::instance()->curricula())
        combo->addItem(QStringLiteral("%1  %2").arg(entry.flag, entry.name), entry.id);
    // findData gives -1 for an unknown id, which becomes 0, the first curriculum.
    combo->setCurrentIndex(std::max(combo->findData(curriculumId), 0));
    return combo;
}

} // namespace quellora::staff
