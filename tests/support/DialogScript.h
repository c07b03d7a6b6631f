#pragma once

// A scripted person at a page's own modal dialogs, for ScriptedPrompts::onDialog: a form is
// filled through its named fields and its Save (or OK) pressed as a click would press it, so the
// page's own validation and writing run while the form is open; the dialogs a page opens one
// after the other (a form, then a print preview) each get the next answer in turn.

#include "support/ScriptedPrompts.h"

#include <QAbstractSpinBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QList>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

namespace quellora::test {

using DialogAnswer = std::function<int(QDialog *)>;

// The field of a dialog by its object name; nullptr when it has none of that name and type.
template <typename T> T *dialogField(const QDialog *dialog, const char *objectName) {
    return dialog->findChild<T *>(QString::fromLatin1(objectName));
}

// Presses the form's Save (or else OK) as a click does. The run's result: Accepted when the form
// closed, Rejected while it stays open (the page refused what was typed) or has no such button.
inline int pressSave(QDialog *dialog) {
    auto *box = dialog->findChild<QDialogButtonBox *>();
    QPushButton *save = box ? box->button(QDialogButtonBox::Save) : nullptr;
    if (box && !save) save = box->button(QDialogButtonBox::Ok);
    if (!save) return int(QDialog::Rejected);
    save->click();
    return dialog->result() == QDialog::Accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
}

// Types a figure into a number box of a shown form as a person does: the box takes the focus,
// what it held is selected and deleted, and the figure goes in key by key.
inline void typeIntoBox(QAbstractSpinBox *box, const QString &figure) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, figure);
}

// Clicks the form's accepting button (Save, OK or its own) with the mouse, so that the focus
// leaves the field being typed in first, as it does at the desk; false when the form has none.
inline bool clickSave(QDialog *dialog) {
    auto *box = dialog->findChild<QDialogButtonBox *>();
    QAbstractButton *save = nullptr;
    for (QAbstractButton *button : box ? box->buttons() : QList<QAbstractButton *>())
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) save = button;
    if (save) QTest::mouseClick(save, Qt::LeftButton);
    return save;
}

// Fills the form with fill, presses Save, then lets looked see the form as the press left it,
// open or closed, before the page deletes it.
inline DialogAnswer fillAndSave(std::function<void(QDialog *)> fill,
                                std::function<void(QDialog *)> looked = nullptr) {
    return [fill = std::move(fill), looked = std::move(looked)](QDialog *dialog) {
        if (fill) fill(dialog);
        const int result = pressSave(dialog);
        if (looked) looked(dialog);
        return result;
    };
}

// Each dialog run through the prompts takes the next answer; any beyond them is rejected.
inline DialogAnswer answersInTurn(QList<DialogAnswer> answers) {
    auto next = std::make_shared<qsizetype>(0);
    return [answers = std::move(answers), next](QDialog *dialog) {
        if (*next >= answers.size()) return int(QDialog::Rejected);
        return answers.at((*next)++)(dialog);
    };
}

} // namespace quellora::test
