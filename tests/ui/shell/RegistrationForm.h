#pragma once

// Fills the school registration form the way a person would leave it, field by field, so
// the dialog tests and the login dialog's registration card share one way of doing it; and
// brings a dialog up the way a person meets it, shown and holding the keyboard.

#include "ui/shell/SchoolRegistrationDialog.h"
#include "ui/widgets/MultiSelectComboBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>

namespace quellora::test {

inline bool showAndActivate(QWidget &widget) {
    widget.show();
    QApplication::setActiveWindow(&widget);
    return QTest::qWaitForWindowActive(&widget);
}

struct RegistrationForm {
    QString school = QStringLiteral("Mwangaza Academy");
    QString campus = QStringLiteral("Main Campus");
    QStringList curricula = {QStringLiteral("kenyan_cbc")};
    QString motto = QStringLiteral("Light and Learning");
    QString county = QStringLiteral("Kiambu");
    QString town = QStringLiteral("Thika");
    QString phone = QStringLiteral("0712 345 678");
    QString email = QStringLiteral("office@mwangaza.example");
    QString principal = QStringLiteral("Dr. Wanjiru Kamau");
    QString username = QStringLiteral("admin");
    QString password = QStringLiteral("Mvua 2027!");
    QString confirmation = QStringLiteral("Mvua 2027!");
};

inline QLineEdit *formEdit(const QDialog &dialog, const char *name) {
    return dialog.findChild<QLineEdit *>(QString::fromLatin1(name));
}

inline MultiSelectComboBox *curriculaOf(const QDialog &dialog) {
    return dialog.findChild<MultiSelectComboBox *>(QStringLiteral("curriculaCombo"));
}

inline QPushButton *formButton(const QDialog &dialog, const char *name) {
    return dialog.findChild<QPushButton *>(QString::fromLatin1(name));
}

inline void fillRegistrationForm(const QDialog &dialog, const RegistrationForm &form) {
    formEdit(dialog, "schoolNameEdit")->setText(form.school);
    formEdit(dialog, "campusEdit")->setText(form.campus);
    curriculaOf(dialog)->setSelectedData(form.curricula);
    formEdit(dialog, "mottoEdit")->setText(form.motto);
    formEdit(dialog, "countyEdit")->setText(form.county);
    formEdit(dialog, "townEdit")->setText(form.town);
    formEdit(dialog, "phoneEdit")->setText(form.phone);
    formEdit(dialog, "emailEdit")->setText(form.email);
    formEdit(dialog, "principalNameEdit")->setText(form.principal);
    formEdit(dialog, "adminUsernameEdit")->setText(form.username);
    formEdit(dialog, "passwordEdit")->setText(form.password);
    formEdit(dialog, "confirmPasswordEdit")->setText(form.confirmation);
}

} // namespace quellora::test
