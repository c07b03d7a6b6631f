#pragma once

#include "core/accounts/UserRecord.h"

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;

namespace quellora {

// The modal sign-in window, run at start-up when accounts exist and from the main
// window's switch-user action. Accepted only after a successful sign-in, which has
// already made that user the signed-in user of the database object.
class LoginDialog : public QDialog {
    Q_OBJECT

public:
    explicit LoginDialog(QWidget *parent = nullptr);

    // The user who signed in; before that, id 0 and empty texts.
    const UserRecord &signedInUser() const { return signedInUserRecord; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void onLoginClicked();
    void openSchoolRegistrationDialog();

private:
    void showError(const QString &text);
    // A refused password, with the database's reason when it gave one, left selected for retyping.
    void showRefusal(const QString &error);
    // The first sign-in of an account still on the default staff password: true once its
    // owner has chosen and saved a password of their own.
    bool chooseOwnPassword(const UserRecord &user, const QString &currentPassword);
    // Whether the typed credentials are a principal's or an administrator's.
    bool confirmRegistrationRights();

    QFrame *brandPanel = nullptr;
    QLineEdit *usernameEdit = nullptr;
    QLineEdit *passwordEdit = nullptr;
    QLabel *schoolLabel = nullptr;
    QLabel *errorLabel = nullptr;
    UserRecord signedInUserRecord;
};

} // namespace quellora
