// The settings page's desktop shortcuts card, its backup card and the feature request launcher.

#include "core/database/DatabaseManager.h"
#include "core/util/Clock.h"
#include "ui/pages/backup/SchoolBackupRestore.h"
#include "ui/pages/settings/SettingsCards.h"
#include "ui/pages/settings/SettingsPage.h"

#include "ui/pages/settings/FeatureRequestDialog.h"
#include "ui/widgets/DesktopIntegration.h"
#include "ui/widgets/PageFrame.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quellora {

using namespace settingscards;
using namespace Qt::StringLiterals;

namespace {

// The wording and the "ready" style flag both come from the one boolean, so text and look cannot
// disagree. The whole text is rewritten at each call, so a badge that said ACTIVE falls back to
// NOT SET UP as soon as the status reports its registration gone.
void showBadge(QLabel *badge, const QString &title, bool active) {
    badge->setText(u"%1: %2"_s.arg(title, active ? u"ACTIVE"_s : u"NOT SET UP"_s));
    setStyleFlag(badge, "ready", active);
}

// Made without text: a badge says nothing until showBadge fills it, which first happens when the
// constructor's refreshSettings reaches refreshDesktopCard.
QLabel *makeBadge(const QString &name, QWidget *parent) {
    QLabel *badge = makeLabel(QString(), "printerBanner", parent);
    badge->setObjectName(name);
    return badge;
}

} // namespace

QWidget *SettingsPage::buildDesktopCard() {
    QFrame *card = makeCard(this, QMargins(20, 18, 20, 18), 10);
    card->setObjectName(u"desktopCard"_s);
    // The cast holds because makeCard gives each card a QVBoxLayout. The other card builders rely
    // on the same thing, so another layout type in makeCard would break them all without a compile
    // error.
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    layout->addWidget(cardTitle(u"Desktop Shortcuts & Auto-Launch"_s, card));
    m_desktopStatusLabel = makeLabel(QString(), "paneHeading", card);
    m_desktopStatusLabel->setObjectName(u"desktopStatus"_s);
    m_shortcutLocationLabel = makeLabel(QString(), "studioHint", card);
    m_shortcutLocationLabel->setObjectName(u"shortcutLocation"_s);
    // A path has no blanks to wrap at; it must not widen the column, and its tool tip shows it whole.
    m_shortcutLocationLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_appMenuBadge = makeBadge(u"appMenuBadge"_s, card);
    m_urlSchemeBadge = makeBadge(u"urlSchemeBadge"_s, card);
    m_fileTypeBadge = makeBadge(u"fileTypeBadge"_s, card);
    m_autostartCheck = new QCheckBox(u"Launch Quellora automatically when computer starts"_s, card);
    m_autostartCheck->setObjectName(u"autostart"_s);
    // toggled fires for setChecked from code as well as for a click, which is why
    // refreshDesktopCard has to block this box's signals while it shows the state.
    connect(m_autostartCheck, &QCheckBox::toggled, this, &SettingsPage::onToggleAutostart);
    QPushButton *install = makeStyledButton(u"Install / Repair App Shortcuts"_s, nullptr, card);
    connect(install, &QPushButton::clicked, this, &SettingsPage::onRegisterInOs);
    QPushButton *remove = makeStyledButton(u"Remove Shortcuts"_s, "SecondaryButton", card);
    connect(remove, &QPushButton::clicked, this, &SettingsPage::onUnregisterFromOs);

    for (QWidget *widget :
         {static_cast<QWidget *>(m_desktopStatusLabel), static_cast<QWidget *>(m_shortcutLocationLabel),
          static_cast<QWidget *>(m_appMenuBadge), static_cast<QWidget *>(m_urlSchemeBadge),
          static_cast<QWidget *>(m_fileTypeBadge), static_cast<QWidget *>(m_autostartCheck)})
        layout->addWidget(widget);
    layout->addWidget(makeFlowContainer({install, remove}, card, 8, 8));
    return card;
}

QWidget *SettingsPage::buildBackupCard() {
    QFrame *card = makeCard(this, QMargins(20, 18, 20, 18), 10);
    card->setObjectName(u"backupCard"_s);
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    layout->addWidget(cardTitle(u"Complete School Backup & Restore (.qlabackup)"_s, card));
    layout->addWidget(makeLabel(
        u"Creates an encrypted school backup file (.qlabackup) readable only inside Quellora, containing "
        "student records, grades, fees, and staff data for safe archiving or term/year closing."_s,
        "pageSubtitle", card));
    QPushButton *create = makeStyledButton(u"Create Backup Archive (.qlabackup)"_s, "GoldButton", card);
    connect(create, &QPushButton::clicked, this, &SettingsPage::onCreateBackup);
    QPushButton *restore = makeStyledButton(u"Restore from Backup Archive..."_s, "SecondaryButton", card);
    connect(restore, &QPushButton::clicked, this, &SettingsPage::onRestoreBackup);
    // A doubled ampersand shows as one; a single one would be taken as the mark of a keyboard
    // shortcut.
    QPushButton *open = makeStyledButton(u"Open Backup && Period Closing..."_s, "PrimaryButton", card);
    // The click is passed on as the page's own signal, which the constructor in turn connects to a
    // navigation request for the backup page.
    connect(open, &QPushButton::clicked, this, &SettingsPage::openBackupAndPeriodRequested);
    layout->addWidget(makeFlowContainer({create, restore, open}, card, 8, 8));
    return card;
}

// Asks for the status afresh and keeps no copy. It writes straight into the widgets, so
// buildDesktopCard must have run before.
void SettingsPage::refreshDesktopCard() {
    const DesktopIntegrationStatus status = desktopIntegrationStatus();
    m_desktopStatusLabel->setText(u"System: %1"_s.arg(status.platform));
    m_shortcutLocationLabel->setText(u"Shortcut Location: %1"_s.arg(status.registrationTarget));
    m_shortcutLocationLabel->setToolTip(status.registrationTarget);
    showBadge(m_appMenuBadge, u"Start / Applications Menu"_s, status.appMenuRegistered);
    showBadge(m_urlSchemeBadge, u"Direct School Links (quellora://)"_s, status.urlSchemeRegistered);
    showBadge(m_fileTypeBadge, u"Backup File Association (.qlabackup)"_s, status.fileTypeRegistered);
    // Loading shows the entry's state; it must never write or remove the entry.
    const QSignalBlocker blocker(m_autostartCheck);
    // Without the blocker, an entry that is on and a box still unchecked would fire toggled, run
    // onToggleAutostart, write the entry again and start another refresh from inside this one.
    m_autostartCheck->setChecked(status.autostartEnabled);
}

// The message is whatever the registration call wrote, so one prompt serves every outcome. The
// refresh comes first, so the badges behind the prompt already show the new state.
void SettingsPage::onRegisterInOs() {
    QString message;
    registerDesktopIntegration(&message);
    refreshSettings();
    Prompts::instance()->information(this, u"App Shortcuts"_s, message);
}

void SettingsPage::onUnregisterFromOs() {
    QString message;
    unregisterDesktopIntegration(&message);
    refreshSettings();
    Prompts::instance()->information(this, u"App Shortcuts"_s, message);
}

// The box is not trusted to keep what was clicked: the refresh sets it from the status read back,
// so it returns to its old state if the change is not reported there.
void SettingsPage::onToggleAutostart(bool checked) {
    setAutostart(checked);
    refreshSettings();
}

// File name, password, then the backup itself; giving up at either question ends the method before
// anything is created. Month and day are zero-padded in the suggested name, so such names sort by
// date as plain text.
void SettingsPage::onCreateBackup() {
    const QString suggested =
        u"Quellora_Backup_%1.qlabackup"_s.arg(Clock::currentDate().toString(u"yyyy_MM_dd"_s));
    const QString path =
        Prompts::instance()->saveFileName(this, u"Create School Backup"_s, suggested, schoolBackupFilter());
    if (path.isEmpty()) return;
    QString password;
    // The return value decides whether to go on, not the password: blank is an allowed answer, as
    // the prompt says, and testing for it here would turn that answer into a cancel.
    if (!askBackupPassword(this, u"Backup Password (Recommended)"_s,
                           u"Enter a password to protect this backup file (or leave blank for standard "
                           "protection):"_s,
                           &password))
        return;
    QString error;
    if (createBackupShowingProgress(this, path, password, &error))
        Prompts::instance()->information(this, u"Backup Created"_s,
                                         u"Created protected school backup file:\n%1"_s.arg(path));
    else
        Prompts::instance()->critical(this, u"Backup Failed"_s, error);
}

// The function passed in reloads this page and announces changed data; schoolRestored follows only
// after the call has returned true, so its listeners hear of it last.
void SettingsPage::onRestoreBackup() {
    const bool restored = restoreChosenSchoolBackup(this, [this] {
        refreshSettings();
        emit schoolDataChanged();
    });
    if (restored) emit schoolRestored();
}

// The dialog lives on the stack, so it has to be finished with when exec returns. The slot is
// reached from the button that buildGatewayCard places.
void SettingsPage::onOpenFeatureRequestDialog() {
    FeatureRequestDialog dialog(this);
    Prompts::instance()->exec(&dialog);
}

} // namespace quellora
