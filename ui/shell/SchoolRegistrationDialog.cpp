/*
 * Builds the dialog that registers a school together with its administrator account. The
 * constructor lays out a header, a scrolling form of two cards and a footer, and keeps the fields
 * as members that the other methods read. Submitting checks the fields in the order they stand on
 * the form and stops at the first fault, which showError places under that field's row. When the
 * checks pass, the details go to DatabaseManager::registerSchool, the curriculum registry takes
 * over the chosen ids and the dialog is accepted. Restoring a backup is another way out, with a
 * result code of its own, so a caller has to look at the code and not just for acceptance.
 */
#include "ui/shell/SchoolRegistrationDialog.h"

#include "core/accounts/UserStore.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DatabaseManager.h"
#include "ui/pages/backup/SchoolBackupRestore.h"
#include "ui/shell/WelcomeCard.h"
#include "ui/widgets/FormDiscard.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/MultiSelectComboBox.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace quellora {

namespace {

const QString kIconPath = QStringLiteral(":/assets/icons/png/quellora-128.png");
// The placeholder of the password field and the message in onSubmitRegistration both spell out the
// number 8, so a change here has to be made there too. QString::size counts UTF-16 units, so an
// emoji, which takes two, counts as two characters.
constexpr int kMinimumPasswordLength = 8;

// The placeholder is only a hint and never comes back from text(), while the text argument is real
// content. A campus or username left untouched is therefore submitted as "Main Campus" or "admin",
// but an untouched motto is submitted empty.
QLineEdit *makeEdit(const QString &objectName, const QString &placeholder, QWidget *parent,
                    const QString &text = QString()) {
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(placeholder);
    return edit;
}

// The equal stretch of 1 and 1 gives both fields half of the width. The row has no parent yet; it
// gets one when the caller adds it to a card's layout.
QHBoxLayout *makeRow(QLayout *left, QLayout *right) {
    auto *row = new QHBoxLayout;
    row->addLayout(left, 1);
    row->addLayout(right, 1);
    return row;
}

// Goes down through nested layouts, because a field sits inside the layout of its form field,
// which may itself sit in a row of two. It does not look inside widgets. The widget must not be
// null: an item that is a layout or a stretch has a null widget() and would count as a match.
bool holds(const QLayout *layout, const QWidget *widget) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget || (item->layout() && holds(item->layout(), widget))) return true;
    }
    return false;
}

// The message goes right under the row of the field it is about: at the end of the form it was
// out of sight whenever that field, higher up, was brought into view. A message about no field
// (a registration that failed) stays at the end of the form, above its closing stretch.
void placeMessage(QLabel *message, QWidget *field, QBoxLayout *formBody) {
    // Taken out before any position is worked out, so the label's old place does not shift the
    // indexes below. The label is only ever inserted straight into a card's layout or the form's,
    // so its parent's layout is the one that holds it.
    if (auto *current = qobject_cast<QBoxLayout *>(message->parentWidget()->layout()))
        current->removeWidget(message);
    // This relies on the field being a direct child of its card, so that the parent's layout is
    // the list of the card's rows. Without a field there is no card, and the message goes to the
    // end of the form.
    if (auto *card = field ? qobject_cast<QBoxLayout *>(field->parentWidget()->layout()) : nullptr) {
        for (int i = 0; i < card->count(); ++i) {
            if (QLayoutItem *item = card->itemAt(i);
                item->widget() == field || (item->layout() && holds(item->layout(), field))) {
                // Two fields side by side share one row, so a message about either password field
                // appears under the same row. Inserting into the layout also moves the label to
                // this card as its new parent.
                card->insertWidget(i + 1, message);
                return;
            }
        }
    }
    // The last item is the stretch the constructor adds. With the restore card shown, the body
    // without the label holds three cards and the stretch, 4 items, so the label goes in at 3,
    // between the account card and the stretch. Without that card it is 3 items and position 2.
    formBody->insertWidget(formBody->count() - 1, message);
}

} // namespace

// The widgets belong to the dialog through Qt's parent tree and are deleted with it. The offer
// decides only whether the restore card stands at the top of the form.
SchoolRegistrationDialog::SchoolRegistrationDialog(QWidget *parent, RestoreOffer offer) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Register Your School"));
    setWindowIcon(QIcon(kIconPath));
    fitWindowToScreen(this, 740, 660, 440, 380);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(makeModalHeader(
        QStringLiteral("Register Your School"),
        QStringLiteral("Set up your school profile, curricula offered, and administrator account"), 0xF19D,
        this));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With no sideways bar, a form wider than the window would have its right edge cut off.
    // Whatever is added to the form must be able to shrink or wrap to the window's width.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setStyleRole(scroll, "paperSoftScroll");
    auto *contents = new QWidget(scroll);
    // The form stays light in both themes, so what is typed into it keeps dark text even when
    // the dark theme makes text light everywhere else.
    setStyleRole(contents, "paperSoftForm");
    auto *body = new QVBoxLayout(contents);
    body->setContentsMargins(20, 16, 20, 20);
    body->setSpacing(14);
    // The contents must have their layout before they are handed to the scroll area; given one
    // afterwards, they may not show at all. The scroll area owns them from here on.
    scroll->setWidget(contents);
    outer->addWidget(scroll, 1);

    // The card makes the body one item longer, which is why placeMessage counts from the end of
    // the form and not from its start.
    if (offer == RestoreOffer::Offered) {
        // A school moving to this computer comes with its backup, its records and its accounts:
        // registering it again would start it from nothing.
        auto *restoreButton = new QPushButton(QStringLiteral("Restore a School Backup…"), contents);
        restoreButton->setObjectName(QStringLiteral("restoreSchoolBackupButton"));
        connect(restoreButton, &QPushButton::clicked, this, &SchoolRegistrationDialog::onRestoreSchoolBackup);
        body->addWidget(makeWelcomeCard(
            QStringLiteral("restoreCard"), QStringLiteral("Moving your school to this computer?"),
            QStringLiteral("Restore the school's backup file (.qlabackup) instead of registering it again, "
                           "then sign in with the school's own accounts."),
            restoreButton, contents));
    }

    QFrame *profileCard = makeFormSectionCard(QStringLiteral("1. School Profile & Curricula"), contents);
    // The cast is unchecked: makeFormSectionCard has to give its card a QVBoxLayout. The same
    // holds for the account card below.
    auto *profile = static_cast<QVBoxLayout *>(profileCard->layout());

    schoolNameEdit = makeEdit(QStringLiteral("schoolNameEdit"),
                              QStringLiteral("e.g. Mwangaza Junior Academy"), profileCard);
    profile->addLayout(makeFormField(QStringLiteral("Official School Name *"), schoolNameEdit, true));

    campusEdit =
        makeEdit(QStringLiteral("campusEdit"), QString(), profileCard, QStringLiteral("Main Campus"));
    schoolTypeCombo = new QComboBox(profileCard);
    schoolTypeCombo->setObjectName(QStringLiteral("schoolTypeCombo"));
    schoolTypeCombo->addItems({QStringLiteral("Day School (Primary & JSS)"),
                               QStringLiteral("Boarding School"), QStringLiteral("Day & Boarding (Mixed)"),
                               QStringLiteral("Pre-Primary & Primary Only"),
                               QStringLiteral("Complete K-12 (All Grades)")});
    schoolTypeCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    schoolTypeCombo->setMinimumContentsLength(14);
    profile->addLayout(makeRow(makeFormField(QStringLiteral("Campus / Branch"), campusEdit, false),
                               makeFormField(QStringLiteral("School Type"), schoolTypeCombo, false)));

    curriculaCombo = new MultiSelectComboBox(profileCard);
    curriculaCombo->setObjectName(QStringLiteral("curriculaCombo"));
    curriculaCombo->setPlaceholderText(QStringLiteral("Select one or more curricula offered..."));
    // Sized by the longest catalogue name the field would push the form wider than the
    // window and hide the right-hand fields behind a sideways scroll.
    curriculaCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    curriculaCombo->setMinimumContentsLength(20);
    // The curriculum's id travels as the item's data. selectedData gives the ids back, and the
    // summary, the registration and the registry all work with them, so the visible text can
    // change freely.
    for (const CurriculumDefinition &curriculum : CurriculumRegistry::instance()->curricula())
        curriculaCombo->addItem(
            QStringLiteral("%1  %2 (%3)").arg(curriculum.flag, curriculum.name, curriculum.region),
            curriculum.id, curriculum.id == QLatin1String("kenyan_cbc"));
    profile->addLayout(
        makeFormField(QStringLiteral("Curricula Offered (Select One or More) *"), curriculaCombo, true));

    // An error about the curricula lands between the combo's row and this label, as it goes
    // directly under the row of its field.
    curriculaSummaryLabel = new QLabel(profileCard);
    curriculaSummaryLabel->setObjectName(QStringLiteral("curriculaSummaryLabel"));
    // The summary is built with tags such as bold and line breaks, so the format is fixed here and
    // not left to Qt to guess from the text.
    curriculaSummaryLabel->setTextFormat(Qt::RichText);
    curriculaSummaryLabel->setWordWrap(true);
    setStyleRole(curriculaSummaryLabel, "curriculaNote");
    profile->addWidget(curriculaSummaryLabel);

    mottoEdit = makeEdit(QStringLiteral("mottoEdit"),
                         QStringLiteral("e.g. Excellence in Character & Knowledge"), profileCard);
    profile->addLayout(makeFormField(QStringLiteral("School Motto / Slogan"), mottoEdit, false));

    countyEdit =
        makeEdit(QStringLiteral("countyEdit"), QStringLiteral("e.g. Nairobi / Kiambu / Nakuru"), profileCard);
    townEdit =
        makeEdit(QStringLiteral("townEdit"), QStringLiteral("e.g. Westlands / Thika / CBD"), profileCard);
    profile->addLayout(makeRow(makeFormField(QStringLiteral("County / State"), countyEdit, false),
                               makeFormField(QStringLiteral("Town / City"), townEdit, false)));

    phoneEdit = makeEdit(QStringLiteral("phoneEdit"), QStringLiteral("e.g. 0712 345 678 / +254 712 345 678"),
                         profileCard);
    emailEdit =
        makeEdit(QStringLiteral("emailEdit"), QStringLiteral("e.g. office@mwangaza.example"), profileCard);
    profile->addLayout(makeRow(makeFormField(QStringLiteral("Official Contact Phone"), phoneEdit, false),
                               makeFormField(QStringLiteral("Official Contact Email"), emailEdit, false)));
    body->addWidget(profileCard);

    QFrame *accountCard = makeFormSectionCard(QStringLiteral("2. Administrator Account"), contents);
    auto *accountLayout = static_cast<QVBoxLayout *>(accountCard->layout());
    principalNameEdit =
        makeEdit(QStringLiteral("principalNameEdit"), QStringLiteral("e.g. Dr. Wanjiru Kamau"), accountCard);
    adminUsernameEdit = makeEdit(QStringLiteral("adminUsernameEdit"), QStringLiteral("Username for sign-in"),
                                 accountCard, QStringLiteral("admin"));
    accountLayout->addLayout(makeRow(
        makeFormField(QStringLiteral("Principal / Administrator Full Name *"), principalNameEdit, true),
        makeFormField(QStringLiteral("Administrator Username *"), adminUsernameEdit, true)));
    passwordEdit =
        makeEdit(QStringLiteral("passwordEdit"), QStringLiteral("Minimum 8 characters"), accountCard);
    passwordEdit->setEchoMode(QLineEdit::Password);
    confirmPasswordEdit =
        makeEdit(QStringLiteral("confirmPasswordEdit"), QStringLiteral("Re-enter password"), accountCard);
    confirmPasswordEdit->setEchoMode(QLineEdit::Password);
    accountLayout->addLayout(
        makeRow(makeFormField(QStringLiteral("Password *"), passwordEdit, true),
                makeFormField(QStringLiteral("Confirm Password *"), confirmPasswordEdit, true)));
    body->addWidget(accountCard);

    // Added just before the stretch, the place placeMessage brings it back to for a message about
    // no field. While hidden it takes no room in the layout.
    errorLabel = new QLabel(contents);
    errorLabel->setObjectName(QStringLiteral("errorLabel"));
    // Some messages come from the account store and not from this form; as plain text, a "<" or
    // "&" in them shows as written.
    errorLabel->setTextFormat(Qt::PlainText);
    errorLabel->setWordWrap(true);
    setStyleInk(errorLabel, "error");
    errorLabel->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 12px;"));
    errorLabel->hide();
    body->addWidget(errorLabel);
    body->addStretch();
    // Two captions side by side are wider than the narrowest window; they wrap instead of
    // pushing the right-hand field out of sight.
    for (QLabel *label : contents->findChildren<QLabel *>())
        label->setWordWrap(true);

    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // The doubled ampersand shows as one; a single one would be taken as the mark of a keyboard
    // shortcut.
    submitButton = new QPushButton(QStringLiteral("Register && Continue →"), this);
    submitButton->setObjectName(QStringLiteral("submitButton"));
    QWidget *footer = makeModalFooter(cancelButton, submitButton, this);
    auto *credit = new QLabel(QStringLiteral("Tavori Code Quellora  •  " QUELLORA_WEB_DOMAIN), footer);
    setStyleInk(credit, "paperFaint");
    credit->setStyleSheet(QStringLiteral("font-size: 11px; background: transparent;"));
    // The credit takes only the room the buttons leave, so a narrow window clips the credit,
    // never the buttons; it fills the place of the footer's own stretch.
    credit->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *footerRow = static_cast<QHBoxLayout *>(footer->layout());
    footerRow->insertWidget(0, credit, 1);
    // Putting the credit at 0 moved the footer's own stretch to 1. Left with a factor of its own,
    // it would share the spare width with the credit.
    footerRow->setStretch(1, 0);
    outer->addWidget(footer);

    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    askBeforeDiscarding(this);
    connect(submitButton, &QPushButton::clicked, this, &SchoolRegistrationDialog::onSubmitRegistration);
    connect(curriculaCombo, &MultiSelectComboBox::selectionChanged, this,
            &SchoolRegistrationDialog::updateCurriculaSummary);

    // The signal was connected only after the combo was filled, so the summary of the preselected
    // curricula has to be asked for once by hand.
    updateCurriculaSummary();
    schoolNameEdit->setFocus();
}

// Trimmed as in onSubmitRegistration, so after acceptance a caller reads the name that was
// registered. The fields can be read for as long as the dialog object exists, closed or not.
QString SchoolRegistrationDialog::schoolName() const {
    return schoolNameEdit ? schoolNameEdit->text().trimmed() : QString();
}

QString SchoolRegistrationDialog::adminUsername() const {
    return adminUsernameEdit ? adminUsernameEdit->text().trimmed() : QString();
}

// Not trimmed, just as the registered password is not: blanks at either end are part of it, and
// without them the caller would hold a different password.
QString SchoolRegistrationDialog::adminPassword() const {
    return passwordEdit ? passwordEdit->text() : QString();
}

// Rebuilds the whole text from the current selection each time. No selection gives a request to
// choose, one curriculum gives one line, and two give three lines: the heading for several
// curricula and one line for each.
void SchoolRegistrationDialog::updateCurriculaSummary() {
    if (!curriculaSummaryLabel) return;
    const QStringList ids = curriculaCombo ? curriculaCombo->selectedData() : QStringList();
    if (ids.isEmpty()) {
        curriculaSummaryLabel->setText(QStringLiteral(
            "<b>No curriculum selected:</b> Please select at least one curriculum offered at your school."));
        return;
    }
    QStringList lines;
    if (ids.size() > 1)
        lines << QStringLiteral(
                     "<b>Multi-Curriculum School Mode (%1 curricula active):</b> Classes, subjects, "
                     "exams, and report cards adapt to each student's curriculum.")
                     .arg(ids.size());
    const CurriculumRegistry *registry = CurriculumRegistry::instance();
    for (const QString &id : ids) {
        const CurriculumDefinition curriculum = registry->findCurriculum(id);
        lines << QStringLiteral("<b>%1 %2:</b> %3 &bull; <b>Grading:</b> %4 (%5)")
                     .arg(curriculum.flag, curriculum.name, curriculum.description,
                          curriculum.gradingScaleName, curriculum.currencyCode);
    }
    curriculaSummaryLabel->setText(lines.join(QStringLiteral("<br/>")));
}

// The focus widget is both the field the message goes under and the one that gets the keyboard.
// Left out, the message is about the form as a whole and the focus stays where it is.
void SchoolRegistrationDialog::showError(const QString &text, QWidget *focus) {
    // The form's scroll area is not kept as a member but looked up by type, here and in the
    // delayed call below. A second QScrollArea in this dialog could be found in its place.
    const auto *form = findChild<QScrollArea *>();
    placeMessage(errorLabel, focus, static_cast<QBoxLayout *>(form->widget()->layout()));
    errorLabel->setText(text);
    errorLabel->show();
    if (focus) focus->setFocus();
    // A scrolled form may hold the message and its field below the fold; without this, pressing
    // the button would seem to do nothing. The form takes the label's new place and height only
    // once the layout has run, hence the turn of the event loop. The faulty field is brought into
    // view last, so it wins on a window too low for both.
    QTimer::singleShot(0, this, [this, field = QPointer<QWidget>(focus)] {
        if (auto *scroll = findChild<QScrollArea *>()) scroll->ensureWidgetVisible(errorLabel);
        // The pointer is null if the message is about no field, or if the field was deleted before
        // this delayed call ran. The dialog is the timer's context, so nothing runs once the
        // dialog itself is gone.
        bringIntoView(field);
    });
}

void SchoolRegistrationDialog::onSubmitRegistration() {
    // Hidden first, so a message from an earlier try does not stay on while a corrected form is
    // being saved.
    errorLabel->hide();
    const QString school = schoolNameEdit->text().trimmed();
    const QString principal = principalNameEdit->text().trimmed();
    const QString username = adminUsernameEdit->text().trimmed();
    const QString password = passwordEdit->text();
    const QString confirmation = confirmPasswordEdit->text();
    const QStringList curricula = curriculaCombo->selectedData();
    const QString email = emailEdit->text().trimmed();

    if (school.isEmpty())
        return showError(QStringLiteral("Please enter your school's official name."), schoolNameEdit);
    if (curricula.isEmpty())
        return showError(QStringLiteral("Please select at least one curriculum offered at your school."),
                         curriculaCombo);
    // The email may be left empty. Otherwise it needs an "@" and a dot, wherever they stand: a
    // text with an "@" but no dot is refused.
    if (!email.isEmpty() && (!email.contains(QLatin1Char('@')) || !email.contains(QLatin1Char('.'))))
        return showError(QStringLiteral("Please enter a valid school email address."), emailEdit);
    if (principal.isEmpty())
        return showError(QStringLiteral("Please enter the Principal or Administrator full name."),
                         principalNameEdit);
    if (username.isEmpty())
        return showError(QStringLiteral("Please enter an administrator username."), adminUsernameEdit);
    if (password.size() < kMinimumPasswordLength)
        return showError(QStringLiteral("Please choose a strong password with at least 8 characters."),
                         passwordEdit);
    // The rest of the principal's password rules (not blanks, not the username, not a password
    // published with the program).
    if (const QString breach =
            DatabaseManager::instance()->accounts().registrationPasswordBreach(password, username);
        !breach.isEmpty())
        return showError(breach, passwordEdit);
    // Compared last and exactly, including case and blanks, so the user is asked to match the two
    // only once the password itself is acceptable.
    if (password != confirmation)
        return showError(QStringLiteral("Passwords do not match. Please verify both password fields."),
                         confirmPasswordEdit);

    // The button is off for the length of the call and comes back on whatever the result, so a
    // failed save can be tried again from the same form.
    submitButton->setEnabled(false);
    // Nearly all of these are plain strings, so the compiler would not notice two of them swapped.
    // The town goes before the county here, although the form shows the county first.
    const bool registered = DatabaseManager::instance()->registerSchool(
        school, campusEdit->text().trimmed(), curricula, principal, username, password,
        phoneEdit->text().trimmed(), email, mottoEdit->text().trimmed(), townEdit->text().trimmed(),
        countyEdit->text().trimmed(), true);
    submitButton->setEnabled(true);
    // The result is only yes or no, so the message cannot point at a field and goes to the end of
    // the form.
    if (!registered) {
        showError(
            QStringLiteral("Unable to save school registration. Please check your details and try again."));
        return;
    }

    // The running program takes over the chosen curricula only after the save succeeded. Done
    // earlier, a failed registration would leave the registry with a choice that was never
    // registered.
    CurriculumRegistry *registry = CurriculumRegistry::instance();
    registry->setSelectedCurricula(curricula);
    QStringList names;
    for (const QString &id : curricula)
        names << registry->findCurriculum(id).name;
    // The three values go in through one arg call, so a school name that contains "%2" stays as
    // typed. With chained calls the curricula would be put into the name.
    Prompts::instance()->information(this, QStringLiteral("School Registered"),
                                     QStringLiteral("Your school '%1' has been registered.\n\n"
                                                    "• Curricula: %2\n• Administrator: %3")
                                         .arg(school, names.join(QStringLiteral(", ")), username));
    accept();
}

// Ends with SchoolRestored and not with accept, which would tell the caller that the school typed
// into this form had been registered and that its username and password could be used.
void SchoolRegistrationDialog::onRestoreSchoolBackup() {
    // The restore the settings page runs, with its question, password, safety copy and check of
    // the school image; a cancel or a refused restore leaves the form as it was.
    if (restoreChosenSchoolBackup(this)) done(SchoolRestored);
}

} // namespace quellora
