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
// signs in with the administrator's username and password read back from it. On a new
// installation it also offers to restore a school's backup instead.
class SchoolRegistrationDialog : public QDialog {
    Q_OBJECT

public:
    enum class RestoreOffer { None, Offered };
    // What a run ends with when a school was restored from its backup rather than registered:
    // the restored school has accounts of its own to sign in with.
    static constexpr int SchoolRestored = 2;

    explicit SchoolRegistrationDialog(QWidget *parent = nullptr, RestoreOffer offer = RestoreOffer::None);

    QString schoolName() const;
    QString adminUsername() const;
    // Exactly as typed: blanks belong to the password.
    QString adminPassword() const;

private slots:
    void updateCurriculaSummary();
    void onSubmitRegistration();
    void onRestoreSchoolBackup();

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
