#pragma once

#include "core/accounts/UserRecord.h"

#include <QDialog>
#include <QList>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace quellora {

class DatabaseManager;

// A new password typed twice, saved before the dialog closes; a refused one keeps the dialog
// open with the reason shown.
class ChangePasswordDialog : public QDialog {
    Q_OBJECT

public:
    enum class Purpose {
        // The signed-in user's own password, the current one asked for.
        Own,
        // The desk sign-in of an account whose password someone else set: the password just
        // typed is the current one. Runs under the signing-in user's scope.
        FirstSignIn,
        // A principal or administrator sets another account's password.
        OtherAccount,
    };
    ChangePasswordDialog(Purpose purpose, const QString &username, QWidget *parent = nullptr,
                         const QString &knownCurrentPassword = QString());

    void accept() override;

private:
    void showError(const QString &text);

    Purpose m_purpose;
    QString m_username;
    QString m_knownCurrentPassword;
    QLineEdit *m_currentEdit = nullptr;
    QLineEdit *m_newEdit = nullptr;
    QLineEdit *m_confirmEdit = nullptr;
    QLabel *m_errorLabel = nullptr;
};

// Every account of the school for a principal or administrator: its password, its role, its
// state and its lock (the desk's or the portal's). The operations check the signed-in user's
// rights themselves.
class UserAccountsDialog : public QDialog {
    Q_OBJECT

public:
    explicit UserAccountsDialog(QWidget *parent = nullptr);

    // Reads the accounts again; false (and a warning) when they could not be read.
    bool reload();

private:
    // The account chosen in the table, or nullptr.
    const AccountRecord *chosen() const;
    void showChosen();
    void setPassword();
    void setRole();
    void toggleActive();
    void liftLock();
    // Runs an operation on the chosen account: a refusal is shown, and the list read again.
    void changeChosen(const std::function<bool(DatabaseManager *, const AccountRecord &, QString *)> &change);

    QList<AccountRecord> m_accounts;
    QTableWidget *m_table = nullptr;
    QComboBox *m_roleBox = nullptr;
    QPushButton *m_passwordButton = nullptr;
    QPushButton *m_roleButton = nullptr;
    QPushButton *m_activeButton = nullptr;
    QPushButton *m_unlockButton = nullptr;
};

} // namespace quellora
