/*
 * Builds a modal form for a feature request, filled in from the stored settings, the signed-in
 * user and the active curriculum, and handles its submission. The constructor lays out the fields,
 * and their widgets hold what was typed until onSubmitRequest reads them. A submission first
 * writes a row to the local feature_requests table, then posts the same details as JSON, and words
 * its closing message by which of the two worked. The dialog can be closed, or the user signed
 * out, while the post is waiting, so whatever is needed afterwards is copied into locals first and
 * the dialog is checked before it is touched again.
 */
#include "ui/pages/settings/FeatureRequestDialog.h"

#include "core/accounts/UserRecord.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DatabaseManager.h"
#include "core/database/DeskSessionMark.h"
#include "core/database/SettingsStore.h"
#include "core/database/SqlQuery.h"
#include "core/util/Clock.h"
#include "services/feedback/FeedbackService.h"
#include "ui/pages/settings/SetupWizardSteps.h"
#include "ui/widgets/FormDiscard.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/WaitGuard.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>

#include <memory>

namespace quellora {

namespace {

// Passed as the fallback both when the form is filled and when the request is sent, so the two
// agree on the campus name.
const QString kDefaultCampus = QStringLiteral("Main Campus");

// A NOT NULL column takes an empty text for a field left blank, never a null.
QString storable(const QString &text) {
    // Tests isNull rather than isEmpty: only a null text is replaced, while an empty or filled one
    // passes through unchanged.
    return text.isNull() ? QStringLiteral("") : text;
}

// The parent owns the returned field. A read-only one still gives its content through text(),
// which is how the curriculum reaches the request.
QLineEdit *makeField(const QString &name, const QString &text, bool readOnly, QWidget *parent) {
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setReadOnly(readOnly);
    return edit;
}

// The local copy, kept before anything is sent. False with the driver's text when it could not
// be stored.
bool keepLocalCopy(const QStringList &values, const QString &createdAt, QString *error) {
    const QSqlDatabase db = DatabaseManager::instance()->database();
    // The table is made on first use, and the statement does nothing once it exists. A column
    // added here would therefore not appear in a database that already has the table.
    SqlQuery create(db, QStringLiteral("CREATE TABLE IF NOT EXISTS feature_requests ("
                                       "id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL, "
                                       "category TEXT NOT NULL, priority TEXT NOT NULL, "
                                       "description TEXT NOT NULL, contact_name TEXT NOT NULL, "
                                       "contact_email TEXT NOT NULL, contact_phone TEXT NOT NULL, "
                                       "curriculum TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'SUBMITTED', "
                                       "created_at TEXT NOT NULL)"));
    if (!create.exec(error)) return false;
    // Nine placeholders are bound by position: the eight entries of values, then createdAt. The
    // caller must pass title, category, priority, description, contact name, email, phone and
    // curriculum in exactly that order, since nothing here checks names or count.
    SqlQuery insert(db,
                    QStringLiteral("INSERT INTO feature_requests (title, category, priority, description, "
                                   "contact_name, contact_email, contact_phone, curriculum, status, "
                                   "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'SUBMITTED', ?)"));
    for (const QString &value : values)
        insert.add(storable(value));
    // Bound after the loop because created_at is the last placeholder; the status before it is a
    // literal and takes no value.
    insert.add(createdAt);
    return insert.exec(error);
}

} // namespace

// Creates every widget under this dialog or one of its children, so Qt's parent ownership frees
// them with it. Settings are only read here; nothing is stored or sent until the submit button is
// clicked.
FeatureRequestDialog::FeatureRequestDialog(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Request New Feature & System Feedback"));
    setModal(true);
    setStyleRole(this, "wizardDialog");
    fitWindowToScreen(this, 680, 660, 420, 380);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 20, 22, 20);
    layout->setSpacing(14);

    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("requestHeaderCard"));
    setStyleRole(header, "wizardCard", "header");
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(18, 14, 18, 14);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *title = new QLabel(QStringLiteral("💡 Request a New Feature or System Enhancement"), header);
    title->setWordWrap(true);
    setStyleInk(title, "title");
    title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 800;"));
    auto *subtitle = new QLabel(
        QStringLiteral("Submit feature ideas or feedback directly to the Tavori Code team."), header);
    subtitle->setWordWrap(true);
    setStyleInk(subtitle, "muted");
    subtitle->setStyleSheet(QStringLiteral("font-size: 12px;"));
    texts->addWidget(title);
    texts->addWidget(subtitle);
    headerRow->addLayout(texts);
    layout->addWidget(header);

    // Only the form scrolls. The header above and the buttons below are added to the outer layout,
    // so they stay in view on a small screen.
    QScrollArea *scroll = makeWizardScroll(this);
    auto *card = new QFrame(scroll);
    card->setObjectName(QStringLiteral("requestFormCard"));
    setStyleRole(card, "wizardCard", "page");
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(20, 16, 20, 16);
    QFormLayout *form = makeWizardForm();
    form->setVerticalSpacing(11);

    const DatabaseManager *dm = DatabaseManager::instance();
    const QString school =
        shownOrDash(dm->getSetting(QStringLiteral("school_name"), QStringLiteral("Your School")));
    const QString campus = shownOrDash(dm->getSetting(QStringLiteral("campus_name"), kDefaultCampus));
    const QString fullName = dm->currentUser().fullName;
    // Both values go into one arg call, which fills the markers in a single pass, so a "%2" inside
    // a school's name is left as it is. With both fallbacks the field reads "Your School (Main
    // Campus)".
    m_schoolEdit =
        makeField(QStringLiteral("requestSchool"), QStringLiteral("%1 (%2)").arg(school, campus), true, card);
    m_contactEdit = makeField(QStringLiteral("requestContact"),
                              fullName.isEmpty() ? QStringLiteral("Administrator") : fullName, false, card);
    // Contacts that could not be read leave their fields for the person to fill.
    const Fetched<QString> email = dm->getSetting(QStringLiteral("school_email"));
    const Fetched<QString> phone = dm->getSetting(QStringLiteral("school_phone"));
    m_emailEdit =
        makeField(QStringLiteral("requestEmail"), email.ok() ? email.value() : QString(), false, card);
    m_emailEdit->setPlaceholderText(QStringLiteral("e.g. office@school.example"));
    m_phoneEdit =
        makeField(QStringLiteral("requestPhone"), phone.ok() ? phone.value() : QString(), false, card);
    m_phoneEdit->setPlaceholderText(QStringLiteral("e.g. +254 700 000 000"));
    // Read-only and taken once, when the dialog opens; the request carries this displayed name,
    // not an identifier.
    m_curriculumEdit = makeField(QStringLiteral("requestCurriculum"),
                                 CurriculumRegistry::instance()->activeCurriculum().name, true, card);
    m_categoryCombo = new QComboBox(card);
    m_categoryCombo->setObjectName(QStringLiteral("requestCategory"));
    // The first item is selected from the start, so a category is present even if the user never
    // opens the list. The visible text itself is stored and sent, so rewording an item also
    // changes the value recorded for later requests.
    m_categoryCombo->addItems({QStringLiteral("Curriculum & Academic Assessments"),
                               QStringLiteral("Finance, Fee Collection & Invoicing"),
                               QStringLiteral("Communication Gateways (SMS, Email, WhatsApp)"),
                               QStringLiteral("Biometrics, Hardware & Peripherals"),
                               QStringLiteral("Reports, Transcripts & ID Cards"),
                               QStringLiteral("Timetable & Teacher Duties"),
                               QStringLiteral("Statutory Compliance / Government Integration"),
                               QStringLiteral("General Feature Suggestion")});
    m_priorityCombo = new QComboBox(card);
    m_priorityCombo->setObjectName(QStringLiteral("requestPriority"));
    // Works like the category list: "Normal / Helpful Enhancement" is the starting choice, and the
    // text shown is the value recorded.
    m_priorityCombo->addItems({QStringLiteral("Normal / Helpful Enhancement"),
                               QStringLiteral("Important for Upcoming Term"),
                               QStringLiteral("Critical / Urgent Operational Need")});
    m_titleEdit = makeField(QStringLiteral("requestTitle"), QString(), false, card);
    m_titleEdit->setPlaceholderText(QStringLiteral("e.g. Automated Parent Bus Tracking SMS Notification"));
    m_descriptionEdit = new QTextEdit(card);
    m_descriptionEdit->setObjectName(QStringLiteral("requestDescription"));
    // Pasted formatting is dropped on entry, so the user sees the same plain text that the
    // submission reads with toPlainText.
    m_descriptionEdit->setAcceptRichText(false);
    // The application sheet sets a minimum of its own for edits, which would win over setMinimumHeight.
    m_descriptionEdit->setStyleSheet(QStringLiteral("QTextEdit { min-height: 110px; }"));
    m_descriptionEdit->setPlaceholderText(
        QStringLiteral("Please describe what feature or workflow you need, how it "
                       "should work, and why it benefits your school."));

    // The order here is the order on screen. The asterisks mark the two fields onSubmitRequest
    // insists on, so the labels and that check need to change together.
    const QList<QPair<const char *, QWidget *>> rows = {{"School & Campus:", m_schoolEdit},
                                                        {"Contact Person:", m_contactEdit},
                                                        {"Contact Email:", m_emailEdit},
                                                        {"Contact Phone:", m_phoneEdit},
                                                        {"Active Curriculum:", m_curriculumEdit},
                                                        {"Feature Category:", m_categoryCombo},
                                                        {"Priority Level:", m_priorityCombo},
                                                        {"Feature Title *:", m_titleEdit},
                                                        {"Detailed Description *:", m_descriptionEdit}};
    for (const auto &[label, field] : rows)
        form->addRow(makeWizardFormLabel(QString::fromUtf8(label), card), field);
    cardLayout->addLayout(form);
    // The scroll area takes ownership of the card. The card's layout is already in place by now,
    // which QScrollArea needs in order to show the content.
    scroll->setWidget(card);
    layout->addWidget(scroll, 1);

    m_cancelButton = makeStyledButton(QStringLiteral("Cancel"), nullptr, this);
    m_cancelButton->setObjectName(QStringLiteral("requestCancel"));
    setStyleRole(m_cancelButton, "wizardQuiet");
    m_cancelButton->setStyleSheet(QStringLiteral(
        "QPushButton { border-radius: 8px; padding: 9px 20px; font-size: 13px; font-weight: 700; }"));
    m_submitButton =
        makeStyledButton(QStringLiteral("🚀 Submit Feature Request to TavoriCode"), nullptr, this);
    m_submitButton->setObjectName(QStringLiteral("requestSubmit"));
    setStyleRole(m_submitButton, "primaryAction");
    m_submitButton->setStyleSheet(QStringLiteral(
        "QPushButton { border-radius: 8px; padding: 10px 26px; font-size: 13px; font-weight: 800; }"));
    layout->addWidget(makeFlowContainer({m_cancelButton, m_submitButton}, this, 10, 8));

    connect(m_submitButton, &QPushButton::clicked, this, &FeatureRequestDialog::onSubmitRequest);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Called once every field exists and holds its starting value.
    askBeforeDiscarding(this);
}

// Runs in a fixed order: check the input, read the school's names, store locally, post, log, then
// report. A return before the final accept leaves closing the window to the user, with the fields
// as typed.
void FeatureRequestDialog::onSubmitRequest() {
    // Trimming comes before the check, so a title of nothing but spaces counts as missing. The
    // contact fields are not required and may go out empty.
    const QString title = m_titleEdit->text().trimmed();
    const QString description = m_descriptionEdit->toPlainText().trimmed();
    if (title.isEmpty() || description.isEmpty()) {
        Prompts::instance()->warning(
            this, QStringLiteral("Incomplete Request"),
            QStringLiteral(
                "Please provide both a Feature Title and a Detailed Description before submitting."));
        return;
    }

    // The request names the school: one whose name could not be read is not sent under another.
    DatabaseManager *settings = DatabaseManager::instance();
    // Read without the constructor's "Your School" fallback, so that placeholder is not what the
    // request is sent under.
    const Fetched<QString> schoolName = settings->getSetting(QStringLiteral("school_name"));
    const Fetched<QString> campusName = settings->getSetting(QStringLiteral("campus_name"), kDefaultCampus);
    // Either failed read ends the attempt before anything is stored or posted. Passing this loop
    // is also what allows value() to be called on both further down.
    for (const Fetched<QString> *read : {&schoolName, &campusName}) {
        if (read->ok()) continue;
        Prompts::instance()->warning(
            this, QStringLiteral("Request Not Saved"),
            unreadSettingText(QStringLiteral("school's name"), QStringLiteral("nothing was sent or saved")));
        return;
    }

    // Turns null if the dialog is destroyed during the wait. After the post, members may be used
    // only once this has been checked.
    QPointer<FeatureRequestDialog> alive(this);
    // Closing the window while the request waits ends the dialog; its answer has no one to read it.
    auto closed = std::make_shared<bool>(false);
    // A closed dialog can still exist as an object, which the QPointer cannot tell, hence the
    // separate flag. The lambda holds its own share of the flag, so it stays valid even if this
    // function has already returned.
    const QMetaObject::Connection closing =
        connect(this, &QDialog::finished, this, [closed] { *closed = true; });
    // Copied out of the widgets now, because the audit entry is written at a point where the
    // dialog may already be gone.
    QString titleText = title, category = m_categoryCombo->currentText();
    // The two outcomes are kept apart because either one alone is enough for the request to count
    // as recorded.
    bool delivered = false;
    bool stored = false;
    QString storeError;
    // Marks the current session before the wait, so that live() can tell afterwards whether it is
    // still the same one.
    const DeskSessionMark session;
    {
        // The enclosing braces matter: they end the guard before any of the prompts below are
        // shown.
        WaitGuard guard({m_submitButton});
        m_submitButton->setText(QStringLiteral("Submitting..."));

        // Taken once and used for both the local row and the posted body, so the two copies carry
        // the same time.
        const QString createdAt = Clock::currentDateTime().toString(Qt::ISODate);
        const QString contact = m_contactEdit->text().trimmed();
        const QString email = m_emailEdit->text().trimmed();
        const QString phone = m_phoneEdit->text().trimmed();
        const QString curriculum = m_curriculumEdit->text().trimmed();
        const QString priority = m_priorityCombo->currentText();

        // The list follows the column order of the insert. A failure here does not stop the post;
        // it is only remembered, with its text, for the message at the end.
        stored = keepLocalCopy({title, category, priority, description, contact, email, phone, curriculum},
                               createdAt, &storeError);

        // The school and campus names travel only in this body, as the local table has no columns
        // for them.
        QJsonObject body;
        body.insert(QStringLiteral("school_name"), schoolName.value());
        body.insert(QStringLiteral("campus_name"), campusName.value());
        body.insert(QStringLiteral("contact_name"), contact);
        body.insert(QStringLiteral("contact_email"), email);
        body.insert(QStringLiteral("contact_phone"), phone);
        body.insert(QStringLiteral("curriculum"), curriculum);
        body.insert(QStringLiteral("category"), category);
        body.insert(QStringLiteral("priority"), priority);
        body.insert(QStringLiteral("title"), title);
        body.insert(QStringLiteral("description"), description);
        body.insert(QStringLiteral("app_version"), QStringLiteral("1.0.0"));
        body.insert(QStringLiteral("created_at"), createdAt);
        delivered = postFeatureRequest(QJsonDocument(body).toJson(QJsonDocument::Compact)).delivered;
        // The button belongs to the dialog, so it is touched only if the dialog outlived the post.
        if (alive) m_submitButton->setText(QStringLiteral("Submit Feedback"));
    }

    // Signed out while it waited: nothing of it is recorded under, or shown to, the next user.
    if (!session.live()) return;
    // Logged before the dialog is checked, so a request whose window was closed during the wait
    // still leaves its entry. It uses only the copied texts, never a widget.
    DatabaseManager::instance()->logAudit(
        QStringLiteral("FEATURE_REQUEST_SUBMITTED"),
        QStringLiteral("Feature requested: '%1' (%2)").arg(titleText, category));
    // Closed while it waited: the request went its way, and there is no one left to tell.
    if (!alive) return;
    // Each attempt makes its own connection, so it is removed here; otherwise they would pile up
    // when a failed request is sent again from the same dialog.
    disconnect(closing);
    if (*closed) return;

    if (!stored && !delivered) {
        // Neither kept nor sent: saying it was saved would lose it. The dialog stays open with
        // everything as typed, so it can be sent again.
        Prompts::instance()->warning(
            this, QStringLiteral("Request Not Saved"),
            QStringLiteral("Your request '%1' could not be saved on your computer (%2) and "
                           "the online feedback server could not be reached.")
                .arg(title, storeError));
        return;
    }
    // Past the check above, at least one of the two worked, so "not delivered" here means
    // "stored", and the second text can promise a saved copy. A delivered request gets the thanks
    // even if its local copy failed.
    Prompts::instance()->information(
        this, QStringLiteral("Feedback Recorded"),
        delivered
            ? QStringLiteral("Thank you! Your request '%1' has been sent directly to the Tavori Code team.")
                  .arg(title)
            : QStringLiteral(
                  "Your request '%1' has been saved on your computer. We could not reach the online "
                  "feedback server right now (check your internet connection).")
                  .arg(title));
    // Reached only when the request was sent or saved, so an Accepted result means it exists
    // somewhere.
    accept();
}

} // namespace quellora
