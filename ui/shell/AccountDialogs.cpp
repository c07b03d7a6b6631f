/*
 * Builds two dialogs for sign-in accounts: one that sets a password, and a table of accounts with
 * buttons acting on the selected row. The table mirrors m_accounts row for row, so a selection
 * leads straight to its record. Role, active state and lock changes all pass through changeChosen,
 * which runs the database call and then reads the list again. Setting a password opens the first
 * dialog instead, which saves by itself, and the list is read again only when that dialog was
 * accepted.
 */
#include "ui/shell/AccountDialogs.h"

#include "core/database/DatabaseManager.h"
#include "core/security/AccessPolicy.h"
#include "ui/widgets/ChosenRow.h"
#include "ui/widgets/FormDiscard.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quellora {

namespace {

QLineEdit *passwordField(QWidget *parent, const char *name) {
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QString yesNo(bool value) {
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

} // namespace

// The purpose fixes the title, the introduction and the fields at construction, and accept() later
// picks the database call by the same purpose. knownCurrentPassword matters for FirstSignIn alone,
// where the person has already typed it and is not asked again.
ChangePasswordDialog::ChangePasswordDialog(Purpose purpose, const QString &username, QWidget *parent,
                                           const QString &knownCurrentPassword)
    : QDialog(parent), m_purpose(purpose), m_username(username),
      m_knownCurrentPassword(knownCurrentPassword) {
    setWindowTitle(purpose == Purpose::FirstSignIn    ? QStringLiteral("Choose Your Own Password")
                   : purpose == Purpose::OtherAccount ? QStringLiteral("Set Password")
                                                      : QStringLiteral("Change Password"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(12);

    QString intro;
    switch (purpose) {
    case Purpose::FirstSignIn:
        intro = QStringLiteral("%1 has a password that someone else set. Choose a password of your own "
                               "before you go on.")
                    .arg(username);
        break;
    case Purpose::OtherAccount:
        intro = QStringLiteral("New password for %1. Tell it to its owner in person.").arg(username);
        break;
    case Purpose::Own:
        intro = QStringLiteral("Change the password of %1.").arg(username);
        break;
    }
    auto *introLabel = new QLabel(intro + QStringLiteral("\nAt least 8 characters, and not the default staff "
                                                         "password."),
                                  this);
    introLabel->setObjectName(QStringLiteral("introLabel"));
    // The introduction contains a username, so plain text keeps characters such as < or & from
    // being read as markup.
    introLabel->setTextFormat(Qt::PlainText);
    introLabel->setWordWrap(true);
    layout->addWidget(introLabel);

    auto *fields = new QFormLayout;
    fields->setSpacing(10);
    // m_currentEdit exists for Own only and stays null otherwise; code that uses it must check the
    // purpose or the pointer first.
    if (purpose == Purpose::Own) {
        m_currentEdit = passwordField(this, "currentPasswordEdit");
        fields->addRow(QStringLiteral("Current password:"), m_currentEdit);
    }
    m_newEdit = passwordField(this, "newPasswordEdit");
    m_confirmEdit = passwordField(this, "confirmPasswordEdit");
    fields->addRow(QStringLiteral("New password:"), m_newEdit);
    fields->addRow(QStringLiteral("New password again:"), m_confirmEdit);
    layout->addLayout(fields);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("errorLabel"));
    // The text can come from the database layer as well as from this dialog, and is shown
    // literally.
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    setStyleInk(m_errorLabel, "error");
    m_errorLabel->hide();
    layout->addWidget(m_errorLabel);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Save Password"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ChangePasswordDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ChangePasswordDialog::reject);
    askBeforeDiscarding(this);
    layout->addWidget(buttons);

    (m_currentEdit ? m_currentEdit : m_newEdit)->setFocus();
    setMinimumWidth(440);
}

// Selecting the new password lets the next keystroke replace it. The confirmation keeps its old
// text, so a different new password has to be typed there again as well.
void ChangePasswordDialog::showError(const QString &text) {
    m_errorLabel->setText(text);
    m_errorLabel->show();
    m_newEdit->selectAll();
    m_newEdit->setFocus();
}

// Closes the dialog only after the database has accepted the password. Each early return skips
// QDialog::accept(), so a caller that sees Accepted knows the password was saved.
void ChangePasswordDialog::accept() {
    const QString newPassword = m_newEdit->text();
    // Compared before any database call, so a typing slip never reaches the password change.
    if (newPassword != m_confirmEdit->text()) {
        showError(QStringLiteral("The two new passwords do not match."));
        return;
    }
    auto *database = DatabaseManager::instance();
    QString error;
    bool saved = false;
    // The first two cases change the acting user's own password and must supply the current one,
    // typed here or handed in by the caller. The third names the account and needs no current
    // password.
    switch (m_purpose) {
    case Purpose::Own:
        saved = database->changeOwnPassword(m_currentEdit->text(), newPassword, &error);
        break;
    case Purpose::FirstSignIn:
        saved = database->changeOwnPassword(m_knownCurrentPassword, newPassword, &error);
        break;
    case Purpose::OtherAccount:
        saved = database->setUserPassword(m_username, newPassword, &error);
        break;
    }
    if (!saved) {
        showError(error);
        return;
    }
    QDialog::accept();
}

UserAccountsDialog::UserAccountsDialog(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("User Accounts"));
    fitWindowToScreen(this, 760, 480, 560, 360);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);

    m_table = new QTableWidget(0, 6, this);
    m_table->setObjectName(QStringLiteral("accountsTable"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Username"), QStringLiteral("Full Name"),
                                        QStringLiteral("Role"), QStringLiteral("Active"),
                                        QStringLiteral("Locked"), QStringLiteral("Password")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    chooseRowsByArrowKeys(m_table);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Full Name takes the width left over; the other columns are as wide as their contents.
    for (int column : {0, 2, 3, 4, 5})
        m_table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // Any change of selection, by mouse or keyboard, brings the buttons and the role box in line
    // with the chosen row.
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &UserAccountsDialog::showChosen);
    layout->addWidget(m_table, 1);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_passwordButton = new QPushButton(QStringLiteral("Set Password…"), this);
    m_passwordButton->setObjectName(QStringLiteral("setPasswordButton"));
    connect(m_passwordButton, &QPushButton::clicked, this, &UserAccountsDialog::setPassword);
    actions->addWidget(m_passwordButton);
    m_roleBox = new QComboBox(this);
    m_roleBox->setObjectName(QStringLiteral("roleBox"));
    // An account may hold a role that is not among these, which is why showChosen tests the result
    // of findText.
    m_roleBox->addItems(AccessPolicy::assignableRoles());
    actions->addWidget(m_roleBox);
    m_roleButton = new QPushButton(QStringLiteral("Set Role"), this);
    m_roleButton->setObjectName(QStringLiteral("setRoleButton"));
    connect(m_roleButton, &QPushButton::clicked, this, &UserAccountsDialog::setRole);
    actions->addWidget(m_roleButton);
    m_activeButton = new QPushButton(QStringLiteral("Disable"), this);
    m_activeButton->setObjectName(QStringLiteral("activeButton"));
    connect(m_activeButton, &QPushButton::clicked, this, &UserAccountsDialog::toggleActive);
    actions->addWidget(m_activeButton);
    m_unlockButton = new QPushButton(QStringLiteral("Lift Lock"), this);
    m_unlockButton->setObjectName(QStringLiteral("unlockButton"));
    connect(m_unlockButton, &QPushButton::clicked, this, &UserAccountsDialog::liftLock);
    actions->addWidget(m_unlockButton);
    actions->addStretch();
    layout->addLayout(actions);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &UserAccountsDialog::reject);
    layout->addWidget(buttons);

    reload();
}

// Finds the earlier selection again by username, since an account's row can change between two
// readings. A failed read returns before anything is touched, leaving the previous rows and
// m_accounts in step with each other.
bool UserAccountsDialog::reload() {
    // Copied as a string because chosen() points into m_accounts, which is replaced below.
    const QString keep = chosen() ? chosen()->username : QString();
    const Fetched<QList<AccountRecord>> accounts = DatabaseManager::instance()->fetchUserAccounts();
    if (!accounts.ok()) {
        Prompts::instance()->warning(this, QStringLiteral("User Accounts"), accounts.why());
        return false;
    }
    m_accounts = accounts.value();
    // Without this, selection changes during the refill would call showChosen while the table and
    // m_accounts disagree. It is called once by hand at the end instead.
    const QSignalBlocker quiet(m_table);
    // A selection belongs to a row number, not to an account. If the account chosen in row 2 has
    // gone, a selection left there would land on whichever account now fills row 2.
    m_table->clearSelection();
    m_table->setRowCount(int(m_accounts.size()));
    int keepRow = -1;
    for (int row = 0; row < m_accounts.size(); ++row) {
        const AccountRecord &account = m_accounts.at(row);
        // A login the staff registry made waits for a head to give it its first password.
        const QStringList cells{
            account.username,
            account.fullName,
            account.role,
            yesNo(account.active),
            yesNo(account.locked),
            account.passwordGiven ? QString() : QStringLiteral("Not yet given a password")};
        for (int column = 0; column < cells.size(); ++column)
            m_table->setItem(row, column, new QTableWidgetItem(cells.at(column)));
        if (account.username == keep) keepRow = row;
    }
    // keepRow is still -1 when nothing was chosen or the account is no longer listed; then no row
    // is selected and showChosen disables the actions.
    if (keepRow >= 0) m_table->selectRow(keepRow);
    showChosen();
    return true;
}

// Uses the table row as the index into m_accounts, so the rows must stay in list order; sorting
// the table would break this. The pointer is good only until reload() replaces the list.
const AccountRecord *UserAccountsDialog::chosen() const {
    const QList<QTableWidgetItem *> items = m_table ? m_table->selectedItems() : QList<QTableWidgetItem *>();
    if (items.isEmpty()) return nullptr;
    const int row = items.first()->row();
    return row >= 0 && row < m_accounts.size() ? &m_accounts.at(row) : nullptr;
}

void UserAccountsDialog::showChosen() {
    const AccountRecord *account = chosen();
    for (QPushButton *button : {m_passwordButton, m_roleButton, m_activeButton, m_unlockButton})
        button->setEnabled(account != nullptr);
    m_roleBox->setEnabled(account != nullptr);
    if (!account) return;
    m_activeButton->setText(account->active ? QStringLiteral("Disable") : QStringLiteral("Enable"));
    // Comes after the loop that enabled all four buttons, and narrows this one to accounts that
    // are locked.
    m_unlockButton->setEnabled(account->locked);
    const int role = m_roleBox->findText(account->role);
    if (role >= 0) m_roleBox->setCurrentIndex(role);
}

// The operation receives a reference into m_accounts, so it must not call reload() itself. The
// list is read again after a refusal too, which also puts the role box back to the stored role.
void UserAccountsDialog::changeChosen(
    const std::function<bool(DatabaseManager *, const AccountRecord &, QString *)> &change) {
    const AccountRecord *account = chosen();
    if (!account) return;
    QString error;
    if (!change(DatabaseManager::instance(), *account, &error))
        Prompts::instance()->warning(this, QStringLiteral("User Accounts"), error);
    reload();
}

// Does not go through changeChosen because the password dialog saves and shows refusals itself.
// Cancelling changes nothing, so the list is not read again.
void UserAccountsDialog::setPassword() {
    const AccountRecord *account = chosen();
    if (!account) return;
    ChangePasswordDialog dialog(ChangePasswordDialog::Purpose::OtherAccount, account->username, this);
    if (Prompts::instance()->exec(&dialog) == QDialog::Accepted) reload();
}

// Picking a role in the box writes nothing until this runs. The lambda may hold role by reference
// because changeChosen calls it before returning.
void UserAccountsDialog::setRole() {
    const QString role = m_roleBox->currentText();
    changeChosen([&role](DatabaseManager *database, const AccountRecord &account, QString *error) {
        return database->setUserRole(account.username, role, error);
    });
}

// Writes the opposite of the state last read, which is what the button's text offers: an account
// shown as active has a Disable button, and pressing it sends false.
void UserAccountsDialog::toggleActive() {
    changeChosen([](DatabaseManager *database, const AccountRecord &account, QString *error) {
        return database->setUserActive(account.username, !account.active, error);
    });
}

void UserAccountsDialog::liftLock() {
    changeChosen([](DatabaseManager *database, const AccountRecord &account, QString *error) {
        return database->unlockUser(account.username, error);
    });
}

} // namespace quellora
