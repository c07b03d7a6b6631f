#include "ui/shell/LoginDialog.h"

#include "core/accounts/ActingUser.h"
#include "core/accounts/DeskUsername.h"
#include "core/database/DatabaseManager.h"
#include "core/security/AccessPolicy.h"
#include "ui/shell/AccountDialogs.h"
#include "ui/shell/SchoolRegistrationDialog.h"
#include "ui/shell/WelcomeCard.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <optional>

namespace quellora {

namespace {

const QString kIconPath = QStringLiteral(":/assets/icons/png/quellora-128.png");
// Narrower than this, the form keeps the whole width.
constexpr int kWidestWithoutBrand = 639;

} // namespace

LoginDialog::LoginDialog(QWidget *parent, Purpose purpose) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Sign In"));
    setWindowIcon(QIcon(kIconPath));
    fitWindowToScreen(this, 780, 520, 400, 420);

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    brandPanel = new QFrame(this);
    brandPanel->setObjectName(QStringLiteral("brandPanel"));
    brandPanel->setFixedWidth(310);
    setStyleRole(brandPanel, "brandPanel");
    auto *brand = new QVBoxLayout(brandPanel);
    brand->setContentsMargins(24, 28, 24, 24);
    brand->setSpacing(12);

    auto *logo = new QLabel(brandPanel);
    logo->setPixmap(QPixmap(kIconPath).scaled(80, 80, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    brand->addWidget(logo);

    auto *product = new QLabel(QStringLiteral("Tavori Code\nQuellora"), brandPanel);
    setStyleInk(product, "onBrand");
    product->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 800;"));
    brand->addWidget(product);

    auto *features = new QLabel(QStringLiteral("Complete School Management System\n"
                                               "• Multi-Curriculum (CBC, Cambridge, IB, 8-4-4 & K-12)\n"
                                               "• Student Records, Exams & Report Cards\n"
                                               "• Timetables, Attendance & Fee Collection\n"
                                               "• Student & Staff ID Cards\n"
                                               "• Works Offline & Syncs Across Campus"),
                                brandPanel);
    setStyleInk(features, "brandFeature");
    features->setStyleSheet(QStringLiteral("font-size: 12px; line-height: 1.6;"));
    features->setWordWrap(true);
    brand->addWidget(features);
    brand->addStretch();

    auto *version =
        new QLabel(QStringLiteral("Version " QUELLORA_VERSION "  •  " QUELLORA_WEB_DOMAIN), brandPanel);
    setStyleInk(version, "brandVersion");
    version->setStyleSheet(QStringLiteral("font-size: 11px;"));
    brand->addWidget(version);
    outer->addWidget(brandPanel);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleRole(scroll, "paperScroll");
    auto *formPanel = new QFrame(scroll);
    // The form stays white in both themes, so its row captions keep dark text even when the
    // dark theme makes text light everywhere else.
    setStyleRole(formPanel, "paperForm");
    auto *form = new QVBoxLayout(formPanel);
    form->setContentsMargins(28, 28, 28, 24);
    form->setSpacing(14);
    scroll->setWidget(formPanel);
    outer->addWidget(scroll, 1);

    auto *title = new QLabel(QStringLiteral("Sign In"), formPanel);
    setStyleInk(title, "paper");
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 800;"));
    form->addWidget(title);

    auto *database = DatabaseManager::instance();
    // A name that could not be read shows "—": neither another school's nor a school to set up.
    const Fetched<QString> schoolName = database->getSetting(QStringLiteral("school_name"));
    const QString shownName = schoolName.ok() ? schoolName.value().trimmed() : shownOrDash(schoolName);
    schoolLabel =
        new QLabel(shownName.isEmpty() ? QStringLiteral("Set Up Your School") : shownName, formPanel);
    schoolLabel->setObjectName(QStringLiteral("schoolLabel"));
    schoolLabel->setTextFormat(Qt::PlainText);
    setStyleInk(schoolLabel, "paperAccent");
    schoolLabel->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 700;"));
    form->addWidget(schoolLabel);

    auto *fields = new QFormLayout;
    fields->setSpacing(10);
    // The name last used at this workstation, never one remembered in the school file from
    // whichever desk signed in last.
    usernameEdit =
        new QLineEdit(purpose == Purpose::StartUp ? rememberedDeskUsername() : QString(), formPanel);
    usernameEdit->setObjectName(QStringLiteral("usernameEdit"));
    usernameEdit->setPlaceholderText(QStringLiteral("Enter your username"));
    passwordEdit = new QLineEdit(formPanel);
    passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    passwordEdit->setPlaceholderText(QStringLiteral("Enter your password"));
    fields->addRow(QStringLiteral("Username:"), usernameEdit);
    fields->addRow(QStringLiteral("Password:"), passwordEdit);
    form->addLayout(fields);

    errorLabel = new QLabel(formPanel);
    errorLabel->setObjectName(QStringLiteral("errorLabel"));
    errorLabel->setTextFormat(Qt::PlainText);
    setStyleInk(errorLabel, "error");
    errorLabel->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 12px;"));
    errorLabel->setWordWrap(true);
    errorLabel->hide();
    form->addWidget(errorLabel);

    auto *signIn = new QPushButton(QStringLiteral("Sign In →"), formPanel);
    signIn->setObjectName(QStringLiteral("signInButton"));
    signIn->setMinimumHeight(40);
    signIn->setDefault(true);
    // Enter in Password signs in, as at every sign-in: it writes nothing the person did not type.
    letEnterPressDefault(this);
    connect(signIn, &QPushButton::clicked, this, &LoginDialog::onLoginClicked);
    form->addWidget(signIn);

    // Until the school is registered the card stays, whatever the set-up wizard wrote: the wizard
    // also runs on the demonstration school, whose learners only a registration clears.
    // A flag that could not be read offers no registration: that is for a school known to have none.
    const Fetched<QString> registered = database->getSetting(QStringLiteral("school_registered"));
    if (registered.ok() && registered.value() != QLatin1String("1")) {
        auto *registerButton = new QPushButton(QStringLiteral("Register School"), formPanel);
        registerButton->setObjectName(QStringLiteral("registerSchoolButton"));
        connect(registerButton, &QPushButton::clicked, this, &LoginDialog::openSchoolRegistrationDialog);
        form->addWidget(
            makeWelcomeCard(QStringLiteral("registrationCard"), QStringLiteral("Setting up a new school?"),
                            QStringLiteral("Register your school name, curricula & administrator account"),
                            registerButton, formPanel));
    }
    form->addStretch();

    // The name proposed is only a proposal: at a desk two people share, the one who is not its
    // owner types over it, never a password against the other's account.
    usernameEdit->selectAll();
    usernameEdit->setFocus();
}

void LoginDialog::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    brandPanel->setVisible(width() > kWidestWithoutBrand);
}

void LoginDialog::showError(const QString &text) {
    errorLabel->setText(text);
    errorLabel->show();
}

void LoginDialog::showRefusal(const QString &error) {
    showError(error.isEmpty() ? QStringLiteral("Invalid username or password.") : error);
    passwordEdit->selectAll();
    passwordEdit->setFocus();
}

void LoginDialog::onLoginClicked() {
    const QString username = usernameEdit->text().trimmed();
    const QString password = passwordEdit->text();
    if (username.isEmpty() || password.isEmpty()) {
        showError(QStringLiteral("Please enter both your username and password."));
        return;
    }

    auto *database = DatabaseManager::instance();
    UserRecord user;
    QString error;
    // Checked first without signing in: an account still on the default staff password is
    // let in only once it has chosen its own.
    if (!database->verifyDeskUser(username, password, &user, &error)) {
        showRefusal(error);
        return;
    }
    // Only remembered: a name that could not be kept leaves the next start-up empty.
    rememberDeskUsername(username);
    if (user.mustChoosePassword && !chooseOwnPassword(user, password)) {
        passwordEdit->clear();
        showError(QStringLiteral("Choose a password of your own to sign in."));
        passwordEdit->setFocus();
        return;
    }
    user.mustChoosePassword = false;
    database->completeDeskSignIn(user);
    signedInUserRecord = user;
    accept();
}

bool LoginDialog::chooseOwnPassword(const UserRecord &user, const QString &currentPassword) {
    // The change is the signing-in user's own, whoever is at the desk until it is done.
    ActingUserScope acting(user);
    ChangePasswordDialog choice(ChangePasswordDialog::Purpose::FirstSignIn, user.username, this,
                                currentPassword);
    return Prompts::instance()->exec(&choice) == QDialog::Accepted;
}

bool LoginDialog::confirmRegistrationRights(UserRecord *head) {
    const QString username = usernameEdit->text().trimmed();
    const QString password = passwordEdit->text();
    if (username.isEmpty() || password.isEmpty()) {
        showError(
            QStringLiteral("Registering the school replaces its accounts and records. Enter a principal's "
                           "or administrator's username and password above, then press Register School."));
        (username.isEmpty() ? usernameEdit : passwordEdit)->setFocus();
        return false;
    }
    // Checked with the sign-in's own lockout and audit entry, but without making this
    // person the signed-in user: the registration signs in its own administrator, and a
    // cancelled one must leave the desk as it was.
    UserRecord user;
    QString error;
    if (!DatabaseManager::instance()->verifyDeskUser(username, password, &user, &error)) {
        showRefusal(error);
        return false;
    }
    if (!AccessPolicy::isPrincipalOrAdmin(user.role)) {
        showError(AccessPolicy::registrationRefusal());
        return false;
    }
    // Whoever set that password knows it too: registering replaces every account and record,
    // so the owner chooses their own first, as before any page opens.
    if (user.mustChoosePassword && !chooseOwnPassword(user, password)) {
        passwordEdit->clear();
        showError(QStringLiteral("Choose a password of your own before registering the school."));
        passwordEdit->setFocus();
        return false;
    }
    errorLabel->hide();
    *head = user;
    return true;
}

void LoginDialog::openSchoolRegistrationDialog() {
    // With no account at all there is nobody to ask; otherwise registering, which empties
    // the accounts and records, is for a principal or administrator only. Accounts that
    // cannot be read may well exist, so nobody can be asked and nothing is registered.
    const Fetched<bool> accountsExist = DatabaseManager::instance()->checkHasUsers();
    if (!accountsExist.ok()) {
        showError(QStringLiteral("The user accounts could not be read, so the school cannot be registered "
                                 "from here."));
        return;
    }
    UserRecord head;
    if (accountsExist.value() && !confirmRegistrationRights(&head)) return;

    SchoolRegistrationDialog registration(this);
    {
        // The registration is the consenting head's, whoever is signed in at the desk: it asks the
        // file who acts before it replaces anything.
        std::optional<ActingUserScope> acting;
        if (head.id > 0) acting.emplace(head);
        if (Prompts::instance()->exec(&registration) != QDialog::Accepted) return;
    }
    if (!registration.schoolName().isEmpty()) schoolLabel->setText(registration.schoolName());
    usernameEdit->setText(registration.adminUsername());
    passwordEdit->setText(registration.adminPassword());
    onLoginClicked();
}

} // namespace quellora
