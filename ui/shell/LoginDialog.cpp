#include "ui/shell/LoginDialog.h"

#include "core/database/DatabaseManager.h"
#include "ui/shell/StyleKit.h"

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

namespace quellora {

namespace {

const QString kIconPath = QStringLiteral(":/assets/icons/png/quellora-128.png");
// Narrower than this, the form keeps the whole width.
constexpr int kWidestWithoutBrand = 639;

} // namespace

LoginDialog::LoginDialog(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Sign In"));
    setWindowIcon(QIcon(kIconPath));
    fitWindowToScreen(this, 780, 520, 400, 420);

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    brandPanel = new QFrame(this);
    brandPanel->setObjectName(QStringLiteral("brandPanel"));
    brandPanel->setFixedWidth(310);
    brandPanel->setStyleSheet(QStringLiteral(
        "QFrame { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #0f172a, stop:0.55 "
        "#1e3a8a, stop:1 #0f766e); }QLabel { color: #ffffff; background: transparent; }"));
    auto *brand = new QVBoxLayout(brandPanel);
    brand->setContentsMargins(24, 28, 24, 24);
    brand->setSpacing(12);

    auto *logo = new QLabel(brandPanel);
    logo->setPixmap(QPixmap(kIconPath).scaled(80, 80, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    brand->addWidget(logo);

    auto *product = new QLabel(QStringLiteral("Tavori Code\nQuellora"), brandPanel);
    product->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 800; color: #ffffff;"));
    brand->addWidget(product);

    auto *features = new QLabel(QStringLiteral("Complete School Management System\n"
                                               "• Multi-Curriculum (CBC, Cambridge, IB, 8-4-4 & K-12)\n"
                                               "• Student Records, Exams & Report Cards\n"
                                               "• Timetables, Attendance & Fee Collection\n"
                                               "• Student & Staff ID Cards\n"
                                               "• Works Offline & Syncs Across Campus"),
                                brandPanel);
    features->setStyleSheet(QStringLiteral("font-size: 12px; color: #bae6fd; line-height: 1.6;"));
    features->setWordWrap(true);
    brand->addWidget(features);
    brand->addStretch();

    auto *version =
        new QLabel(QStringLiteral("Version " QUELLORA_VERSION "  •  " QUELLORA_ORG_DOMAIN), brandPanel);
    version->setStyleSheet(QStringLiteral("font-size: 11px; color: #94a3b8;"));
    brand->addWidget(version);
    outer->addWidget(brandPanel);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background-color: #ffffff; border: none; }"));
    auto *formPanel = new QFrame(scroll);
    // The form stays white in both themes, so its row captions keep dark text even when the
    // dark theme makes text light everywhere else.
    formPanel->setStyleSheet(
        QStringLiteral("QFrame { background-color: #ffffff; }QLabel { color: #0f172a; }"));
    auto *form = new QVBoxLayout(formPanel);
    form->setContentsMargins(28, 28, 28, 24);
    form->setSpacing(14);
    scroll->setWidget(formPanel);
    outer->addWidget(scroll, 1);

    auto *title = new QLabel(QStringLiteral("Sign In"), formPanel);
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 800; color: #0f172a;"));
    form->addWidget(title);

    auto *database = DatabaseManager::instance();
    const QString schoolName = database->getSetting(QStringLiteral("school_name")).trimmed();
    schoolLabel =
        new QLabel(schoolName.isEmpty() ? QStringLiteral("Set Up Your School") : schoolName, formPanel);
    schoolLabel->setObjectName(QStringLiteral("schoolLabel"));
    schoolLabel->setTextFormat(Qt::PlainText);
    schoolLabel->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 700; color: #0284c7;"));
    form->addWidget(schoolLabel);

    auto *fields = new QFormLayout;
    fields->setSpacing(10);
    usernameEdit = new QLineEdit(database->getSetting(QStringLiteral("last_username")), formPanel);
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
    errorLabel->setStyleSheet(QStringLiteral("color: #dc2626; font-weight: 600; font-size: 12px;"));
    errorLabel->setWordWrap(true);
    errorLabel->hide();
    form->addWidget(errorLabel);

    auto *signIn = new QPushButton(QStringLiteral("Sign In →"), formPanel);
    signIn->setObjectName(QStringLiteral("signInButton"));
    signIn->setMinimumHeight(40);
    signIn->setDefault(true);
    connect(signIn, &QPushButton::clicked, this, &LoginDialog::onLoginClicked);
    form->addWidget(signIn);
    form->addStretch();

    if (usernameEdit->text().trimmed().isEmpty())
        usernameEdit->setFocus();
    else
        passwordEdit->setFocus();
}

void LoginDialog::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    brandPanel->setVisible(width() > kWidestWithoutBrand);
}

void LoginDialog::showError(const QString &text) {
    errorLabel->setText(text);
    errorLabel->show();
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
    if (database->authenticateUser(username, password, &user, &error)) {
        database->setSetting(QStringLiteral("last_username"), username);
        signedInUserRecord = user;
        accept();
        return;
    }
    showError(error.isEmpty() ? QStringLiteral("Invalid username or password.") : error);
    passwordEdit->selectAll();
    passwordEdit->setFocus();
}

} // namespace quellora
