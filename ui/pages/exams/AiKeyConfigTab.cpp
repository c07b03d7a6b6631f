/*
 * Builds a settings page with two forms, one for the school's AI key and one for a chosen
 * account's, and carries their values between the widgets and ExamAnalyzerEngine. A refresh
 * refills the account list, reads the school's settings, then reads the chosen account's, and ends
 * by opening or closing the inputs according to what was read and what the acting user may change.
 * m_schoolRead and m_personalRead hold the outcome of the latest reads for applyAccessRules(), so
 * they must be set before it runs. Both saves hand the field contents to the engine and finish in
 * reportSave(), which renews the status line, emits aiSettingsSaved and tells the user the
 * outcome.
 */
#include "ui/pages/exams/AiKeyConfigTab.h"

#include "core/accounts/UserRecord.h"
#include "core/accounts/UserStore.h"
#include "core/database/DatabaseManager.h"
#include "core/security/AccessPolicy.h"
#include "core/staff/StaffRecords.h"
#include "services/exams/ExamAnalyzerEngine.h"
#include "ui/pages/exams/ExamStudioKit.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quellora {

namespace {

// A key saved at another workstation reads as none here: its empty field says where it is.
QString keyPlaceholder(bool savedElsewhere, const QString &usual) {
    return savedElsewhere
               ? QStringLiteral("Saved at another workstation, where it is used: paste it again to "
                                "use it here")
               : usual;
}

// The four entries are only suggestions: the box is editable and the saves take currentText(), so
// a provider typed by hand is stored just like a listed one.
QComboBox *makeProviderList(const char *name, QWidget *parent) {
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    // Qt's default policy would append a typed name to the list when Enter is pressed; here it
    // stays in the edit line alone.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems({QStringLiteral("Google Gemini"), QStringLiteral("OpenAI"),
                   QStringLiteral("Anthropic Claude"), QStringLiteral("Local model (Ollama)")});
    return box;
}

QLineEdit *makeLine(const char *name, const QString &placeholder, QWidget *parent) {
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setPlaceholderText(placeholder);
    return edit;
}

// Password mode masks the key on screen only, and text() still returns it in the clear. That is
// why the key fields are emptied, not merely disabled, for users who may not change them.
QLineEdit *makeKeyField(const char *name, const QString &placeholder, QWidget *parent) {
    QLineEdit *edit = makeLine(name, placeholder, parent);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// Names the account listed first, as "Me". The permission checks further down ask actingUser()
// instead.
QString signedInName() {
    return DatabaseManager::instance()->currentUser().username;
}

} // namespace

// Only creates the widgets and their connections; no AI settings are read here, and the fields get
// their contents from refreshTab().
AiKeyConfigTab::AiKeyConfigTab(QWidget *parent) : PageTab(parent) {
    QWidget *content = makeScrollingContent(this);
    auto *layout = new QVBoxLayout(content);
    layout->setSpacing(12);

    m_schoolGroup =
        new QGroupBox(QStringLiteral("School-wide AI key (set once by the Principal / Admin)"), content);
    m_schoolGroup->setObjectName(QStringLiteral("aiSchoolGroup"));
    m_schoolProvider = makeProviderList("aiSchoolProvider", m_schoolGroup);
    m_schoolKey = makeKeyField("aiSchoolKey", QStringLiteral("Paste the school API key"), m_schoolGroup);
    m_schoolModel = makeLine("aiSchoolModel", QString(), m_schoolGroup);
    m_shareBox = new QCheckBox(QStringLiteral("Let every teacher use the school key"), m_schoolGroup);
    m_shareBox->setObjectName(QStringLiteral("aiSchoolShare"));
    m_saveSchool = makeStyledButton(QStringLiteral("Save School Key"), nullptr, m_schoolGroup);
    connect(m_saveSchool, &QPushButton::clicked, this, &AiKeyConfigTab::onSaveUniversalAiKey);
    auto *schoolForm = new QFormLayout(m_schoolGroup);
    schoolForm->addRow(QStringLiteral("Provider:"), m_schoolProvider);
    schoolForm->addRow(QStringLiteral("API key:"), m_schoolKey);
    schoolForm->addRow(QStringLiteral("Model:"), m_schoolModel);
    schoolForm->addRow(m_shareBox);
    schoolForm->addRow(m_saveSchool);
    layout->addWidget(m_schoolGroup);

    m_personalGroup = new QGroupBox(
        QStringLiteral("Personal teacher AI key (optional \u2014 overrides the school key)"), content);
    m_personalGroup->setObjectName(QStringLiteral("aiPersonalGroup"));
    m_accountCombo = new QComboBox(m_personalGroup);
    m_accountCombo->setObjectName(QStringLiteral("aiAccountCombo"));
    // The width follows 20 characters, not the longest entry, so a long staff name cannot widen
    // the form.
    m_accountCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_accountCombo->setMinimumContentsLength(20);
    // Connected while the list is still empty, and nothing is added to it in this constructor, so
    // the slot cannot run before the personal fields it writes to exist.
    connect(m_accountCombo, &QComboBox::currentIndexChanged, this,
            &AiKeyConfigTab::onTeacherAccountSelectionChanged);
    m_personalProvider = makeProviderList("aiPersonalProvider", m_personalGroup);
    m_personalKey = makeKeyField("aiPersonalKey", QStringLiteral("Paste your own API key"), m_personalGroup);
    m_personalModel = makeLine("aiPersonalModel", QString(), m_personalGroup);
    m_preferBox = new QCheckBox(QStringLiteral("Always use my personal key first"), m_personalGroup);
    m_preferBox->setObjectName(QStringLiteral("aiPersonalPrefer"));
    m_savePersonal = makeStyledButton(QStringLiteral("Save Personal Key"), nullptr, m_personalGroup);
    connect(m_savePersonal, &QPushButton::clicked, this, &AiKeyConfigTab::onSavePersonalAiKey);
    auto *personalForm = new QFormLayout(m_personalGroup);
    personalForm->addRow(QStringLiteral("Teacher account:"), m_accountCombo);
    personalForm->addRow(QStringLiteral("Provider:"), m_personalProvider);
    personalForm->addRow(QStringLiteral("API key:"), m_personalKey);
    personalForm->addRow(QStringLiteral("Model:"), m_personalModel);
    personalForm->addRow(m_preferBox);
    personalForm->addRow(m_savePersonal);
    layout->addWidget(m_personalGroup);

    m_statusLabel = new QLabel(content);
    m_statusLabel->setObjectName(QStringLiteral("aiStatusLabel"));
    // With the format fixed, text that happens to look like markup is shown literally; a QLabel
    // left on its default would try to render it.
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->setWordWrap(true);
    setStyleRole(m_statusLabel, "examAiStatus");
    layout->addWidget(m_statusLabel);
    auto *hint = new QLabel(
        QStringLiteral(
            "Without any key the built-in curriculum question bank is used, so exams can always be "
            "set offline. Keys are stored only in this school's local database."),
        content);
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    setStyleRole(hint, "studioHint");
    layout->addWidget(hint);
    layout->addStretch(1);
}

// The accounts come first because the personal settings are read for whichever account is chosen.
// refillAccounts() blocks the box's signals, so both ways out of this method call
// onTeacherAccountSelectionChanged() themselves.
void AiKeyConfigTab::refreshTab() {
    refillAccounts();
    const Fetched<AiProviderProfile> read = ExamAnalyzerEngine::instance()->resolveAiProvider();
    // Must be set before onTeacherAccountSelectionChanged() is called, since that ends in
    // applyAccessRules(), which would otherwise open or close the school form by the previous
    // read.
    m_schoolRead = read.ok();
    // Settings that could not be read are not shown as their defaults, where a save would store
    // them over the school's own: the fields are emptied and stay closed until a read succeeds.
    if (unreadWarned(this, read, QStringLiteral("AI settings"))) {
        // Index -1 also empties the edit line of an editable box, so no earlier provider name is
        // left standing.
        m_schoolProvider->setCurrentIndex(-1);
        m_schoolKey->clear();
        m_schoolModel->clear();
        m_shareBox->setChecked(false);
        onTeacherAccountSelectionChanged();
        updateAiStatusLabel();
        return;
    }
    const AiProviderProfile &profile = read.value();
    // On an editable box this writes the text as it is, so a stored provider that is not among the
    // listed ones still shows.
    m_schoolProvider->setCurrentText(profile.universalProvider);
    // A key is put in a field only for a user who may change it: hidden and disabled is not
    // enough, the session would still hold the school's key in the clear.
    m_schoolKey->setText(mayChangeSchoolKey() ? profile.universalApiKey : QString());
    m_schoolKey->setPlaceholderText(
        keyPlaceholder(profile.universalKeyElsewhere, QStringLiteral("Paste the school API key")));
    m_schoolModel->setText(profile.universalModel);
    m_shareBox->setChecked(profile.teachersAllowedUniversal);
    // Loads the personal form and then applies the access rules to both groups, so the school
    // group needs no call of its own here.
    onTeacherAccountSelectionChanged();
    updateAiStatusLabel();
}

void AiKeyConfigTab::dropUserResults() {
    {
        // Unblocked, clearing the list would fire the selection slot and load settings into the
        // fields being emptied. The emptied list also makes chosenAccount() return nothing, so the
        // next refillAccounts() finds no earlier choice to restore and stays on its first entry.
        const QSignalBlocker blocker(m_accountCombo);
        m_accountCombo->clear();
    }
    // A key in a field is in the clear for whoever sits at the desk next.
    m_schoolKey->clear();
    m_personalKey->clear();
}

// Rebuilds the list and keeps the choice when that account is still in it. Otherwise the first
// entry stands, because a combo box selects the first item added to it when empty: with t2
// remembered in "me, t1, t2" index 2 is chosen again, and once t2 is gone the box rests at 0.
void AiKeyConfigTab::refillAccounts() {
    const QString remembered = chosenAccount();
    // Keeps the selection slot from running on each step of the refill. The caller must therefore
    // reload the personal form afterwards.
    const QSignalBlocker blocker(m_accountCombo);
    m_accountCombo->clear();
    const QString me = signedInName();
    if (!me.isEmpty()) m_accountCombo->addItem(QStringLiteral("Me (@%1)").arg(me), me);
    // Staff who could not be read leave the signed-in user's own entry alone in the box.
    const Fetched<QList<StaffRecord>> registry = DatabaseManager::instance()->fetchStaff(QString());
    for (const StaffRecord &staff : registry.ok() ? registry.value() : QList<StaffRecord>()) {
        // Staff without a username have no account to attach a key to, and the signed-in user is
        // already at the top. The comparison is case-sensitive, so a name differing only in case
        // gets an entry of its own.
        if (staff.network_username.isEmpty() || staff.network_username == me) continue;
        m_accountCombo->addItem(QStringLiteral("%1 (@%2)").arg(staff.full_name, staff.network_username),
                                staff.network_username);
    }
    for (int i = 0; i < m_accountCombo->count(); ++i) {
        if (m_accountCombo->itemData(i).toString() == remembered) {
            m_accountCombo->setCurrentIndex(i);
            break;
        }
    }
}

// Uses the item's data, since the visible text wraps the username in "Me (@...)" or the full name.
// The result is empty when nothing is chosen.
QString AiKeyConfigTab::chosenAccount() const {
    return m_accountCombo->currentData().toString();
}

// Loads the chosen account's settings, whether called by the box's signal or by refreshTab(). Both
// outcomes end in applyAccessRules(), because a new account changes what may be edited even when
// its settings cannot be read.
void AiKeyConfigTab::onTeacherAccountSelectionChanged() {
    const Fetched<AiProviderProfile> read =
        ExamAnalyzerEngine::instance()->resolveAiProvider(chosenAccount());
    m_personalRead = read.ok();
    if (!read.ok()) {
        m_personalProvider->setCurrentIndex(-1);
        m_personalKey->clear();
        m_personalModel->clear();
        m_preferBox->setChecked(false);
        applyAccessRules();
        return;
    }
    const AiProviderProfile &profile = read.value();
    m_personalProvider->setCurrentText(profile.personalProvider);
    // Decided per account: a teacher who picks a colleague sees the provider, model and
    // preference, but an empty key field.
    m_personalKey->setText(mayChangeChosenAccount() ? profile.personalApiKey : QString());
    m_personalKey->setPlaceholderText(
        keyPlaceholder(profile.personalKeyElsewhere, QStringLiteral("Paste your own API key")));
    m_personalModel->setText(profile.personalModel);
    m_preferBox->setChecked(profile.preferPersonal);
    applyAccessRules();
}

void AiKeyConfigTab::applyAccessRules() {
    m_schoolGroup->setEnabled(m_schoolRead && mayChangeSchoolKey());
    // The account list stays usable, so anyone can come back to their own account; what
    // would change another account's key follows the rule for that account.
    const bool mayChange = m_personalRead && mayChangeChosenAccount();
    for (QWidget *input : std::initializer_list<QWidget *>{m_personalProvider, m_personalKey, m_personalModel,
                                                           m_preferBox, m_savePersonal})
        input->setEnabled(mayChange);
}

// Reads the settings anew instead of taking refreshTab()'s profile, because reportSave() calls
// this right after a save may have changed them. No account is passed, so the line does not follow
// the choice in the account box.
void AiKeyConfigTab::updateAiStatusLabel() {
    const Fetched<AiProviderProfile> read = ExamAnalyzerEngine::instance()->resolveAiProvider();
    m_statusLabel->setText(aiActiveLine(read));
    setStyleTone(m_statusLabel, read.ok() ? "" : "danger");
}

// saved alone decides between confirmation and warning; allowed only picks the warning's title, a
// refusal or "Not Saved". The status line is renewed first, so it is already current behind the
// open prompt.
void AiKeyConfigTab::reportSave(bool saved, bool allowed, const QString &error, const QString &confirmation) {
    updateAiStatusLabel();
    emit aiSettingsSaved();
    if (saved) {
        Prompts::instance()->information(this, QStringLiteral("Saved"), confirmation);
        return;
    }
    Prompts::instance()->warning(this, allowed ? QStringLiteral("Not Saved") : AccessPolicy::refusalTitle(),
                                 error);
}

bool AiKeyConfigTab::mayChangeSchoolKey() const {
    return AccessPolicy::isPrincipalOrAdmin(DatabaseManager::instance()->actingUser().role);
}

// With somebody signed in the list always holds an account; with nobody, no key may change.
bool AiKeyConfigTab::mayChangeChosenAccount() const {
    DatabaseManager *database = DatabaseManager::instance();
    const UserRecord acting = database->actingUser();
    // The policy on roles and names is asked first, and its refusal is final. A principal or
    // administrator then passes without a lookup; anyone else must also match by account id.
    if (!AccessPolicy::mayChangePersonalAiKey(acting.role, acting.username, chosenAccount())) return false;
    if (AccessPolicy::isPrincipalOrAdmin(acting.role)) return true;
    // Anyone else's own is the account itself: a name alike but for case is another person's.
    const Fetched<std::optional<UserRecord>> chosen = database->accounts().findAccount(chosenAccount());
    // A failed read or an account that does not exist counts as not the user's own. The order
    // matters too: value() is asked only after ok(), and the optional is opened only when it holds
    // a record.
    return chosen.ok() && chosen.value() && chosen.value()->id == acting.id;
}

void AiKeyConfigTab::onSaveUniversalAiKey() {
    // Asked beforehand just to title a possible failure; the save is attempted either way and the
    // engine's answer decides what is reported.
    const bool allowed = mayChangeSchoolKey();
    QString error;
    const bool saved = ExamAnalyzerEngine::instance()->saveSchoolAiSettings(
        m_schoolProvider->currentText(), m_schoolKey->text(), m_schoolModel->text(), m_shareBox->isChecked(),
        &error);
    reportSave(saved, allowed, error, QStringLiteral("School-wide AI key saved."));
}

void AiKeyConfigTab::onSavePersonalAiKey() {
    // Taken once, so that the save and its confirmation name the same account.
    const QString account = chosenAccount();
    const bool allowed = mayChangeChosenAccount();
    QString error;
    const bool saved = ExamAnalyzerEngine::instance()->savePersonalAiSettings(
        account, m_personalProvider->currentText(), m_personalKey->text(), m_personalModel->text(),
        m_preferBox->isChecked(), &error);
    reportSave(saved, allowed, error, QStringLiteral("Personal AI key saved for @%1.").arg(account));
}

} // namespace quellora
