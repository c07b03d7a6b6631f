#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quellora {

class MultiSelectComboBox;

// The form in which a new installation registers its school: profile, curricula and the
// administrator account. Accepted only after the registration was stored; the caller then
// signs in with the administrator's username and password read back from it.
class SchoolRegistrationDialog : public QDialog {
    Q_OBJECT

public:
    explicit SchoolRegistrationDialog(QWidget *parent = nullptr);

    QString schoolName() const;
    QString adminUsername() const;
    // Exactly as typed: blanks belong to the password.
    QString adminPassword() const;

private slots:
    void updateCurriculaSummary();
    void onSubmitRegistration();

private:
    void showError(const QString &text, QWidget *focus = nullptr);

    QLineEdit *schoolNameEdit = nullptr;
    QLineEdit *campusEdit = nullptr;
    MultiSelectComboBox *curriculaCombo = nullptr;
    QLabel *curriculaSummaryLabel = nullptr;
    QLineEdit *mottoEdit = nullptr;
    QLineEdit *countyEdit = nullptr;
    QLineEdit *townEdit = nullptr;
    QLineEdit *phoneEdit = nullptr;
    QLineEdit *emailEdit = nullptr;
    QComboBox *schoolTypeCombo = nullptr;
    QLineEdit *principalNameEdit = nullptr;
    QLineEdit *adminUsernameEdit = nullptr;
    QLineEdit *passwordEdit = nullptr;
    QLineEdit *confirmPasswordEdit = nullptr;
    QLabel *errorLabel = nullptr;
    QPushButton *submitButton = nullptr;
    QPushButton *cancelButton = nullptr;
};

} // namespace quellora
