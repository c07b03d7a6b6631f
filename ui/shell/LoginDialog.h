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
    // At start-up the dialog offers the username signed in last; to switch the signed-in user
    // (or sign in again after the desk was signed out) it opens with the username empty and
    // the focus on it, so nothing typed there lands in the password of the user before.
    enum class Purpose { StartUp, SwitchUser };

    explicit LoginDialog(QWidget *parent = nullptr, Purpose purpose = Purpose::StartUp);

    // The user who signed in; before that, id 0 and empty texts.
    const UserRecord &signedInUser() const { return signedInUserRecord; }
    // Why the desk was signed out, shown on the error line until the next sign-in attempt.
    void showReason(const QString &why) { showError(why); }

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
    // Whether the typed credentials are a principal's or an administrator's; head receives them.
    bool confirmRegistrationRights(UserRecord *head);

    QFrame *brandPanel = nullptr;
    QLineEdit *usernameEdit = nullptr;
    QLineEdit *passwordEdit = nullptr;
    QLabel *schoolLabel = nullptr;
    QLabel *errorLabel = nullptr;
    UserRecord signedInUserRecord;
};

} // namespace quellora
