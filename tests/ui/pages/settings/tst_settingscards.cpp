// The settings page's messaging gateway group, desktop shortcuts card, backup card and
// launchers, offscreen: the provider slots, the save with its secrets, the connection tests
// against loopback peers, the desktop badges under a private HOME, backups and restores through
// scripted prompts, and the whole page looked at in both themes.

#include "core/database/DatabaseManager.h"
#include "core/security/MachineKey.h"
#include "core/security/Vault.h"
#include "core/util/Clock.h"
#include "services/messaging/CommunicationGatewayManager.h"
#include "services/messaging/GatewayTimeLimits.h"
#include "services/messaging/ProviderHosts.h"
#include "support/DesktopToolStubs.h"
#include "support/LoopbackProviders.h"
#include "support/LoopbackSmtpPeer.h"
#include "support/TestCertificates.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"
#include "ui/pages/PageTest.h"
#include "ui/pages/ThemedLook.h"
#include "ui/pages/settings/SettingsPage.h"
#include "ui/widgets/DesktopIntegration.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <sys/stat.h>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Drives a real SettingsPage through its named widgets, buttons and slots, then checks what came
// of it in the field texts, the school_settings table, the scripted prompts and the files on disk.
// CardsFixture puts the encryption keys in a temporary folder and PrivateDesktop does the same for
// the desktop files, so the tests work on copies they own. The order inside a test matters:
// answers are queued before the click that uses them, and a provider is chosen before the fields
// it fills are typed over. Dumps of the settings table taken before and after an action show
// whether it stored anything.
CommunicationGatewayManager *gateways() {
    return CommunicationGatewayManager::instance();
}

// The save test looks up each of these in school_settings, so a gateway setting added to the
// page's save belongs here too. Only presence is checked through this list: a key stored with an
// empty value passes, a key never written does not.
const QStringList kGatewayKeys = {u"email_provider"_s,
                                  u"email_delivery_mode"_s,
                                  u"email_api_url"_s,
                                  u"email_api_key"_s,
                                  u"smtp_host"_s,
                                  u"smtp_port"_s,
                                  u"smtp_ssl"_s,
                                  u"smtp_username"_s,
                                  u"smtp_password"_s,
                                  u"sender_email"_s,
                                  u"sender_name"_s,
                                  u"reply_to_email"_s,
                                  u"sms_provider"_s,
                                  u"sms_endpoint"_s,
                                  u"sms_api_key"_s,
                                  u"sms_api_secret"_s,
                                  u"sms_username"_s,
                                  u"sms_sender_id"_s,
                                  u"whatsapp_provider"_s,
                                  u"whatsapp_endpoint"_s,
                                  u"whatsapp_api_key"_s,
                                  u"whatsapp_username"_s,
                                  u"whatsapp_sender_phone"_s,
                                  u"whatsapp_phone_number_id"_s};
// A subset of kGatewayKeys whose stored values must start with the enc:v1: prefix. A new secret
// has to be entered in both lists, or nothing here would ask for its encryption.
const QStringList kSecretKeys = {u"email_api_key"_s, u"smtp_password"_s, u"sms_api_key"_s,
                                 u"sms_api_secret"_s, u"whatsapp_api_key"_s};

// Adds a private key folder to the page fixture, so that secrets saved by a test are encrypted
// with keys made for that test and not with those of the workstation running it.
class CardsFixture : public PageFixture {
public:
    // The key source is set before the configuration is loaded, so whatever the manager does with
    // keys from here on uses the temporary folder and the fixed machine name. m_ok needs both the
    // scratch folder and the key folder.
    CardsFixture() {
        m_ok = m_scratch.ok() && m_keys.isValid();
        setWorkstationKeySource(m_keys.filePath(u"keys"_s), QByteArrayLiteral("machine-a"));
        // The manager holds what the fresh file says, not what an earlier test saved.
        gateways()->loadConfig();
    }
    // The key source outlives the fixture unless it is reset. A destructor's body runs before the
    // members are destroyed, so the source has stopped pointing into m_keys by the time that
    // folder is removed.
    ~CardsFixture() { resetWorkstationKeySource(); }

    // A folder that is a file: no key can be made, so no secret can be encrypted.
    bool blockEncryption() {
        // A folder cannot be created below a regular file, whoever runs the test, whereas a folder
        // with its permissions removed would still be writable for root. Returns false when the
        // blocking file itself could not be written, so the caller checks the result before
        // relying on the refusal.
        const QString blocker = m_keys.filePath(u"blocker"_s);
        if (!writeFileBytes(blocker, "a file, not a folder")) return false;
        setWorkstationKeySource(blocker + u"/keys"_s, QByteArrayLiteral("machine-a"));
        return true;
    }
    // Sorted by key because SQL promises no row order otherwise. Two dumps are therefore equal
    // when the table holds the same keys and values, which lets a test prove that an action stored
    // nothing at all.
    QString settingsDump() const {
        return queryRows(db(), u"SELECT key, value FROM school_settings ORDER BY key"_s).join(u'\n');
    }

private:
    QTemporaryDir m_keys;
};

// The names are the object names the page gives its widgets, so a renamed widget has to be renamed
// in these tests too. Callers use the result at once, without checking it for null.
QLineEdit *field(const QWidget *page, const QString &name) {
    return page->findChild<QLineEdit *>(name);
}
QComboBox *combo(const QWidget *page, const QString &name) {
    return page->findChild<QComboBox *>(name);
}
QPushButton *button(const QWidget *page, const QString &text) {
    return qobject_cast<QPushButton *>(buttonWithText(page, text));
}
// Selects by the id kept as item data, not by the visible label. Two Qt rules matter to callers:
// an id that is not listed gives index -1, which clears the selection, and choosing the entry that
// is already current emits no change, so the provider slot does not run.
void choose(QComboBox *box, const QString &id) {
    box->setCurrentIndex(box->findData(id));
}

// Answers every password dialog with the text, and any other dialog with a rejection.
std::function<int(QDialog *)> typePassword(const QString &password) {
    // The password is captured by value because the function is stored in the prompts and called
    // later, when the caller's argument may be gone. A rejection stands for a cancel, so a dialog
    // of another kind cannot slip through as accepted.
    return [password](QDialog *dialog) {
        auto *input = qobject_cast<QInputDialog *>(dialog);
        if (!input) return int(QDialog::Rejected);
        // Accepting only a masked input makes the tests depend on the masking too: were the
        // password shown as it is typed, the dialog would be cancelled and the expected backup or
        // restore would not happen.
        if (input->textEchoMode() != QLineEdit::Password) return int(QDialog::Rejected);
        input->setTextValue(password);
        return int(QDialog::Accepted);
    };
}

// Points the desktop folders at a private place, and PATH at the stand-ins, while it lives.
class PrivateDesktop {
public:
    explicit PrivateDesktop(bool toolsMissing)
        : m_stubs({}, toolsMissing ? QStringList{u"update-mime-database"_s}
                                   : QStringList{u"update-desktop-database"_s, u"update-mime-database"_s,
                                                 u"xdg-mime"_s}) {
        // The old values are read before the qputenv calls below overwrite them; the destructor
        // has nothing else to restore from.
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "PATH"})
            m_saved.append({name, qgetenv(name)});
        // The two subfolders are only named here, not created, so the desktop code starts from a
        // place with no entries in it, which is why the badges begin as not set up.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(u"data"_s)));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(u"config"_s)));
        // Without the others on PATH, a missing tool is missing indeed.
        qputenv("PATH", QFile::encodeName(toolsMissing ? m_stubs.folder() : m_stubs.pathValue()));
    }
    ~PrivateDesktop() {
        // Runs before m_dir and m_stubs are destroyed, so the environment no longer names their
        // folders when those go. A variable that was unset comes back as an empty string, which
        // the XDG base directory rules treat like an unset one.
        for (const auto &[name, value] : m_saved)
            qputenv(name, value);
    }
    bool ok() const { return m_dir.isValid() && m_stubs.ok(); }
    // The first word of each recorded call is the tool's name. Order and repeats are kept, so
    // comparing with a list of one name also proves that the tool ran exactly once.
    QStringList toolsRun() const {
        QStringList tools;
        for (const QStringList &call : m_stubs.calls())
            tools << call.first();
        return tools;
    }

private:
    QTemporaryDir m_dir;
    DesktopToolStubs m_stubs;
    // The names are string literals, which live as long as the program, so keeping bare pointers
    // to them is enough. The values are copies.
    QList<std::pair<const char *, QByteArray>> m_saved;
};

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the test of the same name, which then runs once per row and reads its columns with QFETCH.
class TestSettingsCards : public PageTest<CardsFixture> {
    Q_OBJECT

private:
    // Made once and kept for the whole run, because the TLS peers are started later with the paths
    // of these files.
    TestCertificates m_certificates;

public:
    // Trusted in this process only, for the loopback HTTPS peers.
    TestSettingsCards() {
        if (m_certificates.ok()) m_certificates.trustAuthority();
    }

private slots:

    // Choosing a provider fills what the provider implies; other ids leave every field alone.
    void providerSlotsFillTheirFields_data() {
        // The expected column lists only what the choice must change. The test compares the
        // complete set of changes, so a field missing from a row is a field that must stay as it
        // was.
        QTest::addColumn<QString>("comboName");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("expected"); // "field=text", "smtpSsl=on|off"

        // Addresses that the ProviderHosts table holds are asked from it, so these rows follow
        // that table. The hosts spelled out below, such as smtp.gmail.com, are pinned by the test
        // itself.
        const auto host = [](ProviderHost which) { return providerHostName(which); };
        const auto url = [](ProviderHost which, const QString &path) { return providerUrl(which, path); };
        QTest::newRow("e-mail mspace") << u"emailProvider"_s << u"mspace"_s
                                       << QStringList{u"smtpHost="_s + host(ProviderHost::MspaceMailServer),
                                                      u"smtpPort=465"_s, u"smtpSsl=on"_s};
        QTest::newRow("e-mail gmail")
            << u"emailProvider"_s << u"gmail"_s
            << QStringList{u"smtpHost=smtp.gmail.com"_s, u"smtpPort=587"_s, u"smtpSsl=off"_s};
        QTest::newRow("e-mail office365")
            << u"emailProvider"_s << u"office365"_s
            << QStringList{u"smtpHost=smtp.office365.com"_s, u"smtpPort=587"_s, u"smtpSsl=off"_s};
        QTest::newRow("e-mail sendgrid")
            << u"emailProvider"_s << u"sendgrid"_s
            << QStringList{u"smtpHost=smtp.sendgrid.net"_s, u"smtpPort=587"_s, u"smtpSsl=off"_s};
        QTest::newRow("e-mail ses") << u"emailProvider"_s << u"ses"_s
                                    << QStringList{u"smtpHost=email-smtp.us-east-1.amazonaws.com"_s,
                                                   u"smtpPort=587"_s, u"smtpSsl=off"_s};
        // An empty list means the choice must not touch any of the watched fields, so the user's
        // own server settings survive picking the custom entry.
        QTest::newRow("e-mail custom") << u"emailProvider"_s << u"custom_smtp"_s << QStringList();
        // The sender ID is expected here only because the test blanks that field first.
        // typedSenderIdStaysWithMspace covers the other half: an ID already typed is kept.
        QTest::newRow("sms mspace") << u"smsProvider"_s << u"mspace"_s
                                    << QStringList{u"smsEndpoint="_s + url(ProviderHost::MspaceSmsApi,
                                                                           u"/smsapi/v2/sendtext"_s),
                                                   u"smsSenderId=Quellora"_s};
        QTest::newRow("sms africastalking")
            << u"smsProvider"_s << u"africastalking"_s
            << QStringList{u"smsEndpoint="_s +
                           url(ProviderHost::AfricasTalkingApi, u"/version1/messaging"_s)};
        QTest::newRow("sms termii") << u"smsProvider"_s << u"termii"_s
                                    << QStringList{u"smsEndpoint="_s +
                                                   url(ProviderHost::TermiiApi, u"/api/sms/send"_s)};
        QTest::newRow("sms twilio") << u"smsProvider"_s << u"twilio"_s
                                    << QStringList{u"smsEndpoint="_s +
                                                   url(ProviderHost::TwilioApi, u"/2010-04-01/Accounts"_s)};
        QTest::newRow("sms msg91") << u"smsProvider"_s << u"msg91"_s
                                   << QStringList{u"smsEndpoint="_s +
                                                  url(ProviderHost::Msg91Api, u"/api/v5/flow/"_s)};
        QTest::newRow("whatsapp mspace")
            << u"whatsAppProvider"_s << u"mspace"_s
            << QStringList{u"whatsAppEndpoint="_s +
                           url(ProviderHost::MspaceWhatsAppApi, u"/newSMS/WhatsAppAPI"_s)};
        QTest::newRow("whatsapp meta")
            << u"whatsAppProvider"_s << u"meta_cloud"_s
            << QStringList{u"whatsAppEndpoint="_s + url(ProviderHost::MetaGraphApi, u"/v19.0"_s)};
        QTest::newRow("whatsapp twilio") << u"whatsAppProvider"_s << u"twilio"_s << QStringList();
        QTest::newRow("whatsapp infobip") << u"whatsAppProvider"_s << u"infobip"_s << QStringList();
    }
    void providerSlotsFillTheirFields() {
        QFETCH(QString, comboName);
        QFETCH(QString, id);
        QFETCH(QStringList, expected);
        SettingsPage page;
        QComboBox *box = combo(&page, comboName);
        // Without this check an unknown id would merely clear the combo, and a row that expects no
        // changes could pass without its provider existing.
        QVERIFY(box->findData(id) >= 0);
        // Start from another entry, with fields no provider would write and the SSL box the
        // other way round from what the row expects.
        box->setCurrentIndex(box->findData(id) == 0 ? 1 : 0);
        // The text fields a provider may fill. Each is preset below, so that a later difference
        // can only come from choosing the provider.
        const QStringList edits = {u"smtpHost"_s, u"smtpPort"_s, u"smsEndpoint"_s, u"smsSenderId"_s,
                                   u"whatsAppEndpoint"_s};
        for (const QString &name : edits)
            field(&page, name)->setText(name == u"smsSenderId"_s ? QString() : u"typed"_s);
        // The box starts opposite to the expected state, since only a change can be seen. For
        // gmail the row expects off, so it starts ticked and choosing gmail must untick it; for
        // the mspace row it starts unticked.
        auto *ssl = page.findChild<QCheckBox *>(u"smtpSsl"_s);
        ssl->setChecked(!expected.contains(u"smtpSsl=on"_s));
        const bool sslBefore = ssl->isChecked();

        choose(box, id);
        // Collects what changed, in the same form as the rows. Choosing gmail gives
        // smtpHost=smtp.gmail.com, smtpPort=587 and smtpSsl=off, while the SMS and WhatsApp fields
        // still read "typed" or are empty and are left out.
        QStringList seen;
        for (const QString &name : edits)
            if (const QString text = field(&page, name)->text(); text != u"typed"_s && !text.isEmpty())
                seen << name + u'=' + text;
        if (ssl->isChecked() != sslBefore) seen << (ssl->isChecked() ? u"smtpSsl=on"_s : u"smtpSsl=off"_s);
        // Both lists are sorted so that neither the order of the edits nor the way a row was
        // written affects the comparison.
        seen.sort();
        expected.sort();
        QCOMPARE(seen, expected);
    }

    void typedSenderIdStaysWithMspace() {
        // Twilio is chosen first so that going to mspace is a real change of entry; choosing the
        // current entry again would emit nothing and the test would prove nothing.
        SettingsPage page;
        QComboBox *sms = combo(&page, u"smsProvider"_s);
        choose(sms, u"twilio"_s);
        field(&page, u"smsSenderId"_s)->setText(u"SHULE"_s);
        choose(sms, u"mspace"_s);
        QCOMPARE(field(&page, u"smsSenderId"_s)->text(), u"SHULE"_s);
    }

    // Text that is not a whole number of at least 1 falls back to 465. The value 99999999999 is
    // all digits but exceeds the largest 32-bit int, 2147483647, so it counts as unreadable and is
    // not cut down to some other port.
    void portIsAWholeNumberFromOne_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("letters") << u"abc"_s << u"465"_s;
        QTest::newRow("zero") << u"0"_s << u"465"_s;
        QTest::newRow("negative") << u"-1"_s << u"465"_s;
        QTest::newRow("beyond int") << u"99999999999"_s << u"465"_s;
        QTest::newRow("2525") << u"2525"_s << u"2525"_s;
        QTest::newRow("blanks around") << u" 587 "_s << u"587"_s;
    }
    void portIsAWholeNumberFromOne() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        SettingsPage page;
        field(&page, u"smtpPort"_s)->setText(typed);
        page.onSaveCommunicationGateways();
        // The stored value and the field are both checked: after the save the page must show the
        // port in use. With "-1" typed, 465 is stored and 465 replaces the "-1" in the field.
        QCOMPARE(storedSetting(u"smtp_port"_s), stored);
        QCOMPARE(field(&page, u"smtpPort"_s)->text(), stored);
    }

    // The 24 keys, the five secrets encrypted and nowhere in the clear, blanks dropped, and an
    // e-mail API address set elsewhere kept; the reload shows what was stored.
    void saveStoresEveryKeyAndNoSecretInTheClear() {
        // This address is written straight to the database and loaded into the manager, because
        // the test types into no field for it. The save must carry it through and not blank it.
        const QString apiUrl = u"https://mail-api.example.net/email/api/send"_s;
        QVERIFY(DatabaseManager::instance()->setSetting(u"email_api_url"_s, apiUrl));
        gateways()->loadConfig();
        SettingsPage page;
        // Each of the five secrets contains "clear-", the mark searched for in the table
        // afterwards, and no other value does. Some texts have blanks around them to show that the
        // save trims secrets and plain fields alike.
        const QList<std::pair<QString, QString>> typed = {
            {u"emailApiKey"_s, u" clear-email-key-71 "_s},
            {u"smtpHost"_s, u" relay.example.net "_s},
            {u"smtpUsername"_s, u"bursar@shule.example.org"_s},
            {u"smtpPassword"_s, u"clear-smtp-pass-72"_s},
            {u"senderEmail"_s, u" office@shule.example.org "_s},
            {u"senderName"_s, u"Shule ya Mfano"_s},
            {u"replyToEmail"_s, u"fees@shule.example.org"_s},
            {u"smsEndpoint"_s, u"https://sms.example.net/s"_s},
            {u"smsApiKey"_s, u"clear-sms-key-73"_s},
            {u"smsApiSecret"_s, u"clear-sms-secret-74"_s},
            {u"smsUsername"_s, u"shule_sms"_s},
            {u"smsSenderId"_s, u" SHULE "_s},
            {u"whatsAppEndpoint"_s, u"https://wa.example.net/x"_s},
            {u"whatsAppApiKey"_s, u"clear-wa-key-75"_s},
            {u"whatsAppUsername"_s, u"shule_wa"_s},
            {u"whatsAppSenderPhone"_s, u"+254700000001"_s},
            {u"whatsAppPhoneNumberId"_s, u"1098765"_s}};
        // The providers first: choosing one fills fields that are typed over below.
        choose(combo(&page, u"emailProvider"_s), u"office365"_s);
        choose(combo(&page, u"emailDeliveryMode"_s), u"smtp"_s);
        choose(combo(&page, u"smsProvider"_s), u"termii"_s);
        choose(combo(&page, u"whatsAppProvider"_s), u"infobip"_s);
        for (const auto &[name, text] : typed)
            field(&page, name)->setText(text);
        // Choosing office365 has just put 587 here, so finding 2525 in the table proves that the
        // typed port wins over the provider's.
        field(&page, u"smtpPort"_s)->setText(u"2525"_s);

        page.onSaveCommunicationGateways();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().kind, u"information"_s);
        QCOMPARE(m_fixture->prompts.messages.first().title, u"Messaging Settings Saved"_s);
        QCOMPARE(m_fixture->prompts.messages.first().text,
                 u"SMS, Email, and WhatsApp gateway settings have been saved securely."_s);

        for (const QString &key : kGatewayKeys)
            QVERIFY2(storedSetting(key) != u"<missing>"_s, qPrintable(key));
        // The prefix marks a value as encrypted. It says nothing about whether the value can be
        // read again; the reload at the end of the test shows that.
        for (const QString &key : kSecretKeys)
            QVERIFY2(storedSetting(key).startsWith(u"enc:v1:"_s), qPrintable(key));
        // Searches every row, not just the five secret keys, so a secret copied in the clear under
        // another key would be found as well.
        QCOMPARE(
            scalar(m_fixture->db(), u"SELECT COUNT(*) FROM school_settings WHERE value LIKE '%clear-%'"_s)
                .toInt(),
            0);
        QCOMPARE(storedSetting(u"email_api_url"_s), apiUrl);
        QCOMPARE(storedSetting(u"email_provider"_s), u"office365"_s);
        QCOMPARE(storedSetting(u"email_delivery_mode"_s), u"smtp"_s);
        QCOMPARE(storedSetting(u"smtp_host"_s), u"relay.example.net"_s);
        QCOMPARE(storedSetting(u"smtp_port"_s), u"2525"_s);
        QCOMPARE(storedSetting(u"sms_provider"_s), u"termii"_s);
        QCOMPARE(storedSetting(u"sms_sender_id"_s), u"SHULE"_s);
        QCOMPARE(storedSetting(u"whatsapp_provider"_s), u"infobip"_s);

        // Read back from the file as the next start would.
        gateways()->loadConfig();
        page.refreshSettings();
        // Covers the secrets too, so it also proves that what was encrypted decrypts to the typed
        // text. " clear-email-key-71 " comes back without its outer blanks.
        for (const auto &[name, text] : typed)
            QCOMPARE(field(&page, name)->text(), text.trimmed());
        QCOMPARE(field(&page, u"smtpPassword"_s)->echoMode(), QLineEdit::Password);
    }

    // A refresh shows the stored record, not what the provider slots would fill in.
    void refreshShowsTheStoredRecord() {
        // Starts from the configuration the manager holds and changes only what the test is about,
        // leaving the other settings valid.
        GatewayConfig stored = gateways()->config();
        // Gmail is paired with a host, port and SSL choice that differ from those its slot fills
        // in (smtp.gmail.com, 587, off). If the refresh let that slot have the last word, all
        // three checks below would show it.
        stored.email_provider = u"gmail"_s;
        stored.smtp_host = u"relay.school.example.org"_s;
        stored.smtp_port = 2525;
        stored.smtp_ssl = true;
        stored.sms_provider = u"carrier_pigeon"_s;
        stored.sms_endpoint.clear();
        stored.sms_sender_id.clear();
        stored.whatsapp_provider = u"meta_cloud"_s;
        stored.whatsapp_endpoint.clear();
        QVERIFY(gateways()->setConfig(stored));
        SettingsPage page;
        // Puts Termii's address into the endpoint field and a known entry into the combo, so the
        // refresh has something to replace in the one and to leave alone in the other.
        choose(combo(&page, u"smsProvider"_s), u"termii"_s);
        page.refreshSettings();
        QCOMPARE(combo(&page, u"emailProvider"_s)->currentData().toString(), u"gmail"_s);
        QCOMPARE(field(&page, u"smtpHost"_s)->text(), u"relay.school.example.org"_s);
        QCOMPARE(field(&page, u"smtpPort"_s)->text(), u"2525"_s);
        QVERIFY(page.findChild<QCheckBox *>(u"smtpSsl"_s)->isChecked());
        // An id no catalogue lists leaves the combo where it was; the fields still show the record.
        QCOMPARE(combo(&page, u"smsProvider"_s)->currentData().toString(), u"termii"_s);
        // Empty values are treated in two ways: a missing sender ID is shown as empty, while a
        // missing endpoint is shown as the default address.
        QCOMPARE(field(&page, u"smsSenderId"_s)->text(), QString());
        QCOMPARE(field(&page, u"smsEndpoint"_s)->text(), defaultSmsEndpoint());
        QCOMPARE(field(&page, u"whatsAppEndpoint"_s)->text(), defaultWhatsAppEndpoint());
        QVERIFY(m_fixture->prompts.messages.isEmpty());
    }

    void unencryptableSecretRefusesTheSave() {
        SettingsPage page;
        // One secret and one ordinary setting are changed together. The ordinary one could be
        // stored without any key, so the test can tell a refused save from a partial one.
        field(&page, u"smsApiKey"_s)->setText(u"plain-text-leak"_s);
        field(&page, u"smsSenderId"_s)->setText(u"CHANGED"_s);
        // Taken before encryption is blocked and the save is tried, so the comparison below covers
        // the whole attempt.
        const QString before = m_fixture->settingsDump();
        QVERIFY(m_fixture->blockEncryption());
        page.onSaveCommunicationGateways();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        const auto message = m_fixture->prompts.messages.first();
        QCOMPARE(message.kind, u"warning"_s);
        QCOMPARE(message.title, u"Messaging Settings Not Saved"_s);
        // The message names the setting that failed, here the only secret typed, so the user knows
        // which field is meant.
        QCOMPARE(message.text,
                 u"Gateway settings not saved (sms_api_key): The secret could not be encrypted on "
                 "this workstation, so it was not saved."_s);
        // The save is all or nothing: CHANGED must not reach the table although it needs no
        // encryption. The fields keep what was typed, so the user can try again without entering
        // it anew.
        QCOMPARE(m_fixture->settingsDump(), before);
        QCOMPARE(field(&page, u"smsApiKey"_s)->text(), u"plain-text-leak"_s);
        QCOMPARE(field(&page, u"smsSenderId"_s)->text(), u"CHANGED"_s);
    }

    // Each test against a loopback peer: the title and message it shows, with the values as
    // typed (the school's phone unsaved), and nothing stored.
    void connectionTests_data() {
        // The peer column decides what listens on the port: a plain TCP listener, nothing at all,
        // a TLS server with a good or a rogue certificate, or an SMTP server that accepts, refuses
        // or stalls.
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message"); // a prefix; PORT is the peer's port
        QTest::newRow("sms reachable")
            << u"sms"_s << u"tcp"_s << u"SMS Connection Verified"_s
            << u"Live HTTPS gateway reachable at http://127.0.0.1:PORT/smsapi/v2/sendtext (Provider: twilio, "
               "Sender ID: SHULE, Normalized Phone: 254711222333)."_s;
        QTest::newRow("sms refused") << u"sms"_s << u"refused"_s << u"SMS Connection Check"_s
                                     << u"TCP connection failed to 127.0.0.1:PORT (Connection refused)."_s;
        QTest::newRow("whatsapp trusted")
            << u"whatsapp"_s << u"tls"_s << u"WhatsApp Connection Verified"_s
            << u"Live WhatsApp TLS endpoint reachable (127.0.0.1, Phone: 254711222333)."_s;
        // The expected text stops at the bracket because the reason that follows comes from the
        // TLS library, whose wording is not this project's to fix.
        QTest::newRow("whatsapp bad certificate")
            << u"whatsapp"_s << u"rogue"_s << u"WhatsApp Connection Check"_s
            << u"TLS connection failed to 127.0.0.1 ("_s;
        QTest::newRow("email smtp on loopback without tls")
            << u"email"_s << u"smtp"_s << u"Email Connection Verified"_s
            << u"Live SMTP authentication verified against 127.0.0.1:PORT without encryption (loopback "
               "server)."_s;
        QTest::newRow("email smtp wrong password")
            << u"email"_s << u"smtp-wrong"_s << u"Email Connection Check"_s
            << u"SMTP authentication failed: 535 5.7.8 Authentication credentials invalid"_s;
        // A greeting trickled line by line ends at the one deadline of the reply.
        QTest::newRow("email smtp stalled")
            << u"email"_s << u"smtp-stalled"_s << u"Email Connection Check"_s
            << u"SMTP greeting rejected: SMTP read timeout waiting for 2xx response."_s;
    }
    void connectionTests() {
        QFETCH(QString, channel);
        QFETCH(QString, peer);
        QFETCH(QString, title);
        QFETCH(QString, message);

        // The limits are shared by the whole process. A failing QCOMPARE or QVERIFY returns from
        // the function at once, so a scope guard puts them back and not a line at the end.
        const GatewayTimeLimits saved = gatewayTimeLimits();
        GatewayTimeLimits shortWaits = saved;
        shortWaits.endpointConnectMs = 700;
        shortWaits.smtpReplyMs = 800;
        setGatewayTimeLimits(shortWaits);
        const auto restore = qScopeGuard([saved] { setGatewayTimeLimits(saved); });

        QTcpServer tcp;
        std::unique_ptr<LoopbackSmtpPeer> smtp;
        quint16 port = 1;
        // A listening socket lets clients connect without an event loop, because the system
        // completes the connection itself; that suits a test that waits in blocking calls. For
        // "refused" a free port is taken and closed again, which leaves a number with no listener
        // behind it.
        if (peer == u"tcp"_s || peer == u"refused"_s) {
            QVERIFY(tcp.listen(QHostAddress::LocalHost));
            port = tcp.serverPort();
            if (peer == u"refused"_s) tcp.close();
        } else {
            // The account the SMTP peer accepts. The page below types the same user and password,
            // except in the wrong password row, which types "guess".
            QStringList arguments{u"--user"_s, u"bursar@shule.example.org"_s, u"--password"_s,
                                  u"smtp-pass-9f3e"_s};
            // The tests wait in blocking socket calls, so a TLS peer must answer from a process
            // of its own: the TLS mode of the SMTP peer completes the handshake at once.
            if (peer == u"tls"_s || peer == u"rogue"_s)
                arguments << u"--mode"_s << u"tls"_s << u"--cert"_s
                          << m_certificates.certificateFile(peer == u"rogue"_s) << u"--key"_s
                          << m_certificates.keyFile(peer == u"rogue"_s);
            // Eighty lines at 50 ms each take about 4000 ms, far beyond the 800 ms allowed for a
            // reply. Each line arrives well within the limit, so a timer restarted at every line
            // would never expire; only one deadline for the whole reply ends the wait.
            if (peer == u"smtp-stalled"_s)
                arguments << u"--mode"_s << u"scripted"_s << u"--greeting-lines"_s << u"80"_s
                          << u"--greeting-pause"_s << u"50"_s;
            smtp = std::make_unique<LoopbackSmtpPeer>(arguments);
            QVERIFY(smtp->ok());
            port = smtp->port();
        }
        const LoopbackProviders fake(port, u"https"_s);

        SettingsPage page;
        // Taken after the page is built, so the comparison at the end is about the connection test
        // alone and not about anything the page did while starting.
        const QString stored = m_fixture->settingsDump();
        const QString portText = QString::number(port);
        // Never saved, yet the expected messages contain 254711222333: the test reads the number
        // from the field, drops the plus sign, blanks, hyphens and the word in brackets, and keeps
        // the digits.
        field(&page, u"schoolPhone"_s)->setText(u"+254 711-222-333 (office)"_s);
        // The provider comes before the endpoint, because choosing Twilio writes its own address
        // into that field. The WhatsApp fields below follow the same order.
        choose(combo(&page, u"smsProvider"_s), u"twilio"_s);
        field(&page, u"smsEndpoint"_s)->setText(u"http://127.0.0.1:%1/smsapi/v2/sendtext"_s.arg(portText));
        field(&page, u"smsApiKey"_s)->setText(u"sms-key-1234"_s);
        field(&page, u"smsSenderId"_s)->setText(u"SHULE"_s);
        choose(combo(&page, u"whatsAppProvider"_s), u"mspace"_s);
        field(&page, u"whatsAppEndpoint"_s)
            ->setText(u"https://127.0.0.1:%1/newSMS/WhatsAppAPI"_s.arg(portText));
        field(&page, u"whatsAppApiKey"_s)->setText(u"wa-key-1234"_s);
        // All three channels are filled in for every row and only the one button is pressed, so a
        // test that read another channel's fields would give a different message.
        choose(combo(&page, u"emailDeliveryMode"_s), u"smtp"_s);
        field(&page, u"smtpHost"_s)->setText(u"127.0.0.1"_s);
        field(&page, u"smtpPort"_s)->setText(portText);
        page.findChild<QCheckBox *>(u"smtpSsl"_s)->setChecked(false);
        field(&page, u"smtpUsername"_s)->setText(u"bursar@shule.example.org"_s);
        field(&page, u"smtpPassword"_s)->setText(peer == u"smtp-wrong"_s ? u"guess"_s : u"smtp-pass-9f3e"_s);
        field(&page, u"senderEmail"_s)->setText(u"office@shule.example.org"_s);

        const QString buttonText = channel == u"sms"_s        ? u"🧪 Test SMS Gateway"_s
                                   : channel == u"whatsapp"_s ? u"🧪 Test WhatsApp Dispatch"_s
                                                              : u"🧪 Test Email Connection"_s;
        // The click returns only when the test has finished and its message has been recorded, so
        // the checks can follow without waiting.
        button(&page, buttonText)->click();

        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        const auto shown = m_fixture->prompts.messages.first();
        QCOMPARE(shown.title, title);
        // A title ending in "Verified" goes with an information box and the other titles with a
        // warning, so the rows need no column for the kind.
        QCOMPARE(shown.kind, title.endsWith(u"Verified"_s) ? u"information"_s : u"warning"_s);
        const QString expected = QString(message).replace(u"PORT"_s, portText);
        QVERIFY2(shown.text.startsWith(expected), qPrintable(shown.text));
        // The text can include what the far end answered, such as the 535 line of an SMTP server.
        // As plain text, it cannot be rendered as markup in the box.
        QCOMPARE(shown.format, Qt::PlainText);
        // A connection test uses the values as typed without saving them. The buttons checked next
        // must be usable again after a failed test just as after a good one.
        QCOMPARE(m_fixture->settingsDump(), stored);
        for (const QString &text : {u"🧪 Test SMS Gateway"_s, u"🧪 Test WhatsApp Dispatch"_s,
                                    u"🧪 Test Email Connection"_s, u"💾 Save Communication Gateways"_s})
            QVERIFY2(button(&page, text)->isEnabled(), qPrintable(text));
    }

    // The test's answer comes while its wait is still on: the test buttons and the save are
    // disabled then, and a page closed while the answer is shown leaves nothing dangling.
    void waitingTestGuardsThePage() {
        // The listener makes the connection succeed, which matters because ClosingDesk hooks only
        // the information box that a successful test shows.
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        const LoopbackProviders fake(listener.serverPort());
        // Created on the heap because the message handler deletes it later in the test, which a
        // page on the stack would not survive.
        auto *page = new SettingsPage;
        field(page, u"smsEndpoint"_s)->setText(u"http://127.0.0.1:%1/send"_s.arg(listener.serverPort()));
        field(page, u"smsApiKey"_s)->setText(u"sms-key-1234"_s);
        const QList<QPushButton *> guarded = {
            button(page, u"🧪 Test SMS Gateway"_s), button(page, u"🧪 Test WhatsApp Dispatch"_s),
            button(page, u"🧪 Test Email Connection"_s), button(page, u"💾 Save Communication Gateways"_s)};
        // A QPointer turns null when its object is destroyed, so it can be asked about the page
        // after the page is gone.
        const QPointer<SettingsPage> watched(page);

        // Records the message as usual and then runs onMessage at the point where a real box would
        // keep the user waiting. onMessage must be set before the first message, since calling an
        // empty std::function throws.
        class ClosingDesk : public ScriptedPrompts {
        public:
            std::function<void()> onMessage;
            void showInformation(QWidget *parent, const QString &title, const QString &text,
                                 Qt::TextFormat format) override {
                ScriptedPrompts::showInformation(parent, title, text, format);
                onMessage();
            }
        };
        QStringList seen;
        {
            // The desk is not passed to the page; being alive is enough for it to receive the
            // page's messages, as the count at the end shows. The enclosing block limits it to
            // this part of the test.
            ClosingDesk desk;
            desk.onMessage = [&] {
                for (QPushButton *each : guarded)
                    seen << (each->isEnabled() ? u"enabled"_s : u"disabled"_s);
            };
            page->onTestSmsGateway();
            // Exactly four entries also means that the message was shown once. The buttons were
            // read while it was on screen, so they are released only after the message has been
            // dealt with.
            QCOMPARE(seen, QStringList(4, u"disabled"_s));
            for (QPushButton *each : guarded)
                QVERIFY(each->isEnabled());

            // A real box waits in an event loop of its own, in which the window may be closed:
            // what runs after it must not touch the page.
            desk.onMessage = [&] { delete watched.data(); };
            // The page is deleted inside this call. Afterwards neither page nor the buttons in
            // guarded may be used; only watched may still be read.
            page->onTestSmsGateway();
            QVERIFY(!watched);
            // The second message counts as well, because it was recorded before the handler
            // deleted the page.
            QCOMPARE(desk.messages.size(), 2);
        }
    }

    // Badges and the autostart box follow the files; a missing cache tool is no failure.
    void desktopCardFollowsTheFiles_data() {
        QTest::addColumn<bool>("toolsMissing");
        QTest::newRow("tools present") << false;
        QTest::newRow("update-desktop-database and xdg-mime missing") << true;
    }
    void desktopCardFollowsTheFiles() {
        QFETCH(bool, toolsMissing);
        // Must exist before the page is built, since the page reads the state of the desktop files
        // for its badges when it starts.
        PrivateDesktop desktop(toolsMissing);
        QVERIFY(desktop.ok());
        SettingsPage page;
        // Reads the three badges in a fixed order and joins each text with its "ready" property,
        // so one comparison covers the wording and the state behind the colour. Menu is first,
        // links second, file type last.
        const auto badges = [&page] {
            QStringList texts;
            for (const char *name : {"appMenuBadge", "urlSchemeBadge", "fileTypeBadge"}) {
                const QLabel *badge = page.findChild<QLabel *>(QString::fromLatin1(name));
                texts << badge->text() + (badge->property("ready").toBool() ? u" [green]"_s : u" [amber]"_s);
            }
            return texts;
        };
        const QStringList notSetUp = {u"Start / Applications Menu: NOT SET UP [amber]"_s,
                                      u"Direct School Links (quellora://): NOT SET UP [amber]"_s,
                                      u"Backup File Association (.qlabackup): NOT SET UP [amber]"_s};
        QCOMPARE(badges(), notSetUp);
        QCOMPARE(page.findChild<QLabel *>(u"shortcutLocation"_s)->text(),
                 u"Shortcut Location: "_s + userDesktopEntryPath());
        QVERIFY(page.findChild<QLabel *>(u"desktopStatus"_s)->text().startsWith(u"System: "_s));

        button(&page, u"Install / Repair App Shortcuts"_s)->click();
        QCOMPARE(badges(), (QStringList{u"Start / Applications Menu: ACTIVE [green]"_s,
                                        u"Direct School Links (quellora://): ACTIVE [green]"_s,
                                        u"Backup File Association (.qlabackup): ACTIVE [green]"_s}));
        // One message for the click, in both rows: with two cache tools missing, the installation
        // still counts as done.
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.last().title, u"App Shortcuts"_s);
        QVERIFY(m_fixture->prompts.messages.last().text.startsWith(u"Registered XDG Desktop Entry ("_s +
                                                                   userDesktopEntryPath()));
        // The entry written is the one whose Exec= line escapes the program's path.
        QFile entry(userDesktopEntryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(entry.readAll()),
                 desktopEntryText(QCoreApplication::applicationFilePath()));
        if (toolsMissing) QCOMPARE(desktop.toolsRun(), QStringList{u"update-mime-database"_s});

        auto *autostart = page.findChild<QCheckBox *>(u"autostart"_s);
        QVERIFY(!autostart->isChecked());
        // Ticking the box writes the autostart entry at once, without a save button. The check
        // after it shows that the box stays ticked once the file is there.
        autostart->setChecked(true);
        QVERIFY(QFileInfo::exists(userAutostartEntryPath()));
        QVERIFY(autostart->isChecked());
        // Loading never writes: the entry removed behind the page unticks the box on refresh only.
        QVERIFY(QFile::remove(userAutostartEntryPath()));
        page.refreshSettings();
        QVERIFY(!autostart->isChecked());
        QVERIFY(!QFileInfo::exists(userAutostartEntryPath()));
        // Ticked and unticked in turn, so the entry exists before the second call has to remove
        // it.
        autostart->setChecked(true);
        autostart->setChecked(false);
        QVERIFY(!QFileInfo::exists(userAutostartEntryPath()));

        // With only the file type gone, the menu and link badges stay active.
        QVERIFY(QFile::remove(userMimePackagePath()));
        page.refreshSettings();
        QCOMPARE(badges().last(), notSetUp.last());
        QCOMPARE(badges().first(), u"Start / Applications Menu: ACTIVE [green]"_s);

        button(&page, u"Remove Shortcuts"_s)->click();
        QCOMPARE(badges(), notSetUp);
        QCOMPARE(m_fixture->prompts.messages.last().text,
                 u"Removed user-scope XDG desktop entry, MIME association, and icons."_s);
        // One message for the installation and one for the removal: toggling autostart and
        // refreshing the page must stay silent.
        QCOMPARE(m_fixture->prompts.messages.size(), 2);
    }

    // A backup under the path as chosen, owner-only; each cancel writes nothing.
    void createsBackups_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("password"); // "<cancel>": the password dialog is cancelled
        QTest::newRow("with a password") << u"term.qlabackup"_s << u"s3cret"_s;
        QTest::newRow("blank password") << u"term.qlabackup"_s << QString();
        QTest::newRow("no extension") << u"archive"_s << u"s3cret"_s;
        QTest::newRow("file chooser cancelled") << QString() << u"s3cret"_s;
        QTest::newRow("password cancelled") << u"term.qlabackup"_s << u"<cancel>"_s;
    }
    void createsBackups() {
        QFETCH(QString, fileName);
        QFETCH(QString, password);
        // The suggested file name contains the date, so the clock is held at 14 March 2026 to give
        // Quellora_Backup_2026_03_14. The guard releases it even when a check returns early.
        Clock::pin(QDateTime(QDate(2026, 3, 14), QTime(9, 30)));
        const auto unpin = qScopeGuard([] { Clock::unpin(); });
        QTemporaryDir target;
        // An empty path stands for a file chooser that was cancelled.
        const QString path = fileName.isEmpty() ? QString() : target.filePath(fileName);
        SettingsPage page;
        m_fixture->prompts.fileNames.enqueue(path);
        // Leaving onDialog unset is how the password dialog gets cancelled. That differs from the
        // blank password row, where the dialog is accepted with no text and a backup is still
        // written.
        if (password != u"<cancel>"_s) m_fixture->prompts.onDialog = typePassword(password);
        const QString before = m_fixture->settingsDump();

        button(&page, u"Create Backup Archive (.qlabackup)"_s)->click();
        QCOMPARE(m_fixture->prompts.suggestedFileNames,
                 QStringList{u"Quellora_Backup_2026_03_14.qlabackup"_s});
        const bool written = !path.isEmpty() && password != u"<cancel>"_s;
        // Hidden files are listed too, so a temporary file left beside the archive would be
        // noticed. The "archive" row also shows that the chosen name is used as it is, with no
        // extension added.
        QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden),
                 written ? QStringList{fileName} : QStringList());
        if (!written) {
            QVERIFY(m_fixture->prompts.messages.isEmpty());
            QCOMPARE(m_fixture->settingsDump(), before);
            return;
        }
        QCOMPARE(m_fixture->prompts.dialogTitles, QStringList{u"Backup Password (Recommended)"_s});
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().title, u"Backup Created"_s);
        QCOMPARE(m_fixture->prompts.messages.first().text,
                 u"Created protected school backup file:\n"_s + path);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        // The mask drops the file type bits that stat returns along with the permissions: 0100600
        // & 0777 leaves 0600, read and write for the owner and nothing for others.
        QCOMPARE(info.st_mode & 0777, 0600u);
        // The header tells whether a password is needed, and it can be read without one. A blank
        // password must be recorded as no protection.
        QCOMPARE(readBackupHeader(path).value().password_protected, !password.isEmpty());
    }

    void backupFailureIsShown() {
        SettingsPage page;
        // The folder in this path does not exist, so the backup fails after the file name and the
        // password have both been given.
        m_fixture->prompts.fileNames.enqueue(m_fixture->folder() + u"/no-such-folder/x.qlabackup"_s);
        m_fixture->prompts.onDialog = typePassword(u"pw"_s);
        page.onCreateBackup();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().kind, u"critical"_s);
        QCOMPARE(m_fixture->prompts.messages.first().title, u"Backup Failed"_s);
        QVERIFY(!m_fixture->prompts.messages.first().text.isEmpty());
    }

    // The header and a Yes/No come first; any cancel, a No or a wrong password leaves the open
    // school as it was; a restore shows the restored school and asks every page to read again.
    void restoresAfterAskingFirst_data() {
        // Each row goes one step further through the same sequence: choose a file, answer the
        // question, type the password, restore. A row's name says where it ends.
        QTest::addColumn<QString>("step"); // where the person stops, or "done"
        QTest::newRow("file chooser cancelled") << u"file"_s;
        QTest::newRow("no to the question") << u"question"_s;
        QTest::newRow("password cancelled") << u"password"_s;
        QTest::newRow("wrong password") << u"wrong"_s;
        QTest::newRow("restored") << u"done"_s;
    }
    void restoresAfterAskingFirst() {
        QFETCH(QString, step);
        DatabaseManager *dm = DatabaseManager::instance();
        // The account has to be in the database before the sign-in below.
        QVERIFY(addFixtureAccount(dm->database()));
        // Restoring replaces every account: the school's head restores.
        signInHead();
        // The database is put into one state, backed up, and then moved to another. With the two
        // names and the two sender IDs different, every check below can tell the restored school
        // from the live one.
        QVERIFY(dm->setSetting(u"school_name"_s, u"Backed Up Academy"_s));
        GatewayConfig config = gateways()->config();
        config.sms_sender_id = u"BACKEDUP"_s;
        QVERIFY(gateways()->setConfig(config));
        const QString backup = m_fixture->folder() + u"/school.qlabackup"_s;
        QVERIFY(dm->createEncryptedBackup(backup, u"right"_s));
        QVERIFY(dm->setSetting(u"school_name"_s, u"Live Academy"_s));
        // Reuses the local configuration, so the live state differs from the backup in the sender
        // ID only, apart from the school's name.
        config.sms_sender_id = u"LIVE"_s;
        QVERIFY(gateways()->setConfig(config));

        SettingsPage page;
        QSignalSpy changed(&page, &Page::schoolDataChanged);
        m_fixture->prompts.fileNames.enqueue(step == u"file"_s ? QString() : backup);
        // Queues the answer to the question: No in the row that stops there, Yes in the others.
        m_fixture->prompts.answers.enqueue(step != u"question"_s);
        // Without a handler the password dialog is cancelled, which is what the "password" row
        // needs. The backup was made with "right", so typing "wrong" gets as far as the restore
        // and fails there.
        if (step != u"password"_s)
            m_fixture->prompts.onDialog = typePassword(step == u"wrong"_s ? u"wrong"_s : u"right"_s);
        button(&page, u"Restore from Backup Archive..."_s)->click();

        const bool restored = step == u"done"_s;
        QCOMPARE(dm->getSetting(u"school_name"_s).value(),
                 restored ? u"Backed Up Academy"_s : u"Live Academy"_s);
        // The page must show the restored values without being rebuilt, and a failed or cancelled
        // restore must leave the live ones in its fields.
        QCOMPARE(field(&page, u"schoolName"_s)->text(),
                 restored ? u"Backed Up Academy"_s : u"Live Academy"_s);
        QCOMPARE(field(&page, u"smsSenderId"_s)->text(), restored ? u"BACKEDUP"_s : u"LIVE"_s);
        // The signal makes other pages read their data again, so it is sent once, and only after a
        // restore that succeeded.
        QCOMPARE(changed.size(), restored ? 1 : 0);
        const auto &messages = m_fixture->prompts.messages;
        if (step == u"file"_s) {
            QVERIFY(messages.isEmpty());
            return;
        }
        QCOMPARE(messages.first().kind, u"question"_s);
        QCOMPARE(messages.first().title, u"Confirm School Restore"_s);
        // The live school is called Live Academy at this point, so the name shown must have come
        // from the backup file. The "question" row reaches this text with no password dialog
        // opened, so no password is needed to show it.
        QVERIFY2(messages.first().text.startsWith(u"School: Backed Up Academy (Main Campus)\n"_s),
                 qPrintable(messages.first().text));
        QVERIFY(messages.first().text.endsWith(u"\n\nProceed?"_s));
        QCOMPARE(messages.first().format, Qt::PlainText);
        if (step == u"question"_s || step == u"password"_s) {
            QCOMPARE(messages.size(), 1);
            // The question comes before the password: after a No no dialog was opened, and in the
            // "password" row exactly one was.
            QCOMPARE(m_fixture->prompts.dialogTitles,
                     step == u"password"_s ? QStringList{u"Backup Password"_s} : QStringList());
            return;
        }
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.last().title, restored ? u"Restore Complete"_s : u"Restore Failed"_s);
        QCOMPARE(messages.last().kind, restored ? u"information"_s : u"critical"_s);
        // The message must name the safety copy that is really there, so the expected text is
        // built from the file found beside the database. value(0) gives an empty string when
        // nothing matches, instead of reading past the end of the list.
        if (restored)
            QCOMPARE(messages.last().text,
                     u"Successfully restored school records from:\n"_s + backup +
                         u"\n\nThe data this restore replaced is kept in its safety backup:\n"_s +
                         QFileInfo(dm->databasePath()).absolutePath() + u"/"_s +
                         QDir(QFileInfo(dm->databasePath()).absolutePath())
                             .entryList({u"auto_prerestore_safety_*.qlabackup"_s})
                             .value(0));
    }

    void launchersOpenTheirDialogsAndPage() {
        SettingsPage page;
        // Both spies are set up before the first click and cover all three, so a count of 1 also
        // shows that the two dialog launchers sent neither signal.
        QSignalSpy backupPage(&page, &SettingsPage::openBackupAndPeriodRequested);
        QSignalSpy navigate(&page, &Page::navigateRequested);
        button(&page, u"Launch School Setup Wizard..."_s)->click();
        button(&page, u"💡 Request New Feature..."_s)->click();
        // In a Qt button text a single ampersand marks a shortcut key and a doubled one is shown
        // as "&". The lookup uses the text as set, with both.
        button(&page, u"Open Backup && Period Closing..."_s)->click();
        QCOMPARE(m_fixture->prompts.dialogTitles, (QStringList{u"Institutional Setup & Curriculum Wizard"_s,
                                                               u"Request New Feature & System Feedback"_s}));
        QCOMPARE(backupPage.size(), 1);
        QCOMPARE(navigate.size(), 1);
        QCOMPARE(navigate.first().first().toInt(), 15);
        QVERIFY(m_fixture->prompts.messages.isEmpty());
    }

    void buttonsCarryTheirClasses() {
        SettingsPage page;
        // Collects all the differences before failing, so one run lists every button whose class
        // is wrong.
        const QStringList mismatches =
            buttonClassMismatches(&page, {{u"Install / Repair App Shortcuts"_s, QString()},
                                          {u"Remove Shortcuts"_s, u"SecondaryButton"_s},
                                          {u"Create Backup Archive (.qlabackup)"_s, u"GoldButton"_s},
                                          {u"Restore from Backup Archive..."_s, u"SecondaryButton"_s},
                                          {u"Open Backup && Period Closing..."_s, u"PrimaryButton"_s},
                                          {u"🧪 Test Email Connection"_s, u"SecondaryButton"_s},
                                          {u"🧪 Test SMS Gateway"_s, u"SecondaryButton"_s},
                                          {u"🧪 Test WhatsApp Dispatch"_s, u"SecondaryButton"_s}});
        QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(u'\n')));
        // The comparison covers the whole hint, markup included. The adjacent literals are joined
        // before the suffix and arg() apply, so %1 is replaced in the complete text, and the host
        // comes from the same default the page can use.
        QCOMPARE(
            page.findChild<QLabel *>(u"regionHint"_s)->text(),
            u"🌍 <b>Intelligent Region Detection: Kenya & East Africa (KE)</b><br>• Recommended Email "
            "Provider: <b>MSpace Business Email (%1)</b> — High school inbox placement & SSL/TLS.<br>• "
            "Recommended Bulk SMS Provider: <b>MSpace Bulk SMS Gateway (Direct Safaricom/Airtel SMPP)</b> — "
            "Optimized telco routes & verified delivery."_s.arg(defaultSmtpHost()));
    }

    // The provider names are how the choices are told apart: at 1366 pixels each shows whole
    // in its closed box, whichever is chosen.
    void providerNamesShowWhole() {
        SettingsPage page;
        // Only the width matters for this check; the height gives the cards room.
        page.resize(pageSizeOn(QSize(1366, 768)).width(), 1900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QStringList cut;
        // A tab widget keeps its pages in an inner stack, so a page's grandparent is the tab
        // widget. The walk upwards therefore tests each ancestor against the widget two levels
        // above it and brings its tab to the front, including tabs inside tabs.
        for (const char *name : {"emailProvider", "smsProvider", "whatsAppProvider"}) {
            auto *combo = page.findChild<QComboBox *>(QLatin1String(name));
            QVERIFY(combo);
            // A box in a tab not shown has not been laid out: show its tab first.
            for (QWidget *up = combo; up->parentWidget() && up->parentWidget()->parentWidget();
                 up = up->parentWidget())
                if (auto *tabs = qobject_cast<QTabWidget *>(up->parentWidget()->parentWidget()))
                    if (tabs->indexOf(up) >= 0) tabs->setCurrentWidget(up);
            // Lets the layout of the newly shown tab take effect; measured earlier, the combo
            // could still have its size from before.
            QCoreApplication::processEvents();
            // Measures every entry without selecting it, so the provider slots do not run and the
            // box keeps its size.
            for (int index = 0; index < combo->count(); ++index) {
                // QComboBox fills its own style option in a protected method, so the parts needed
                // here are set by hand: not editable, and the text of the entry being measured.
                QStyleOptionComboBox option;
                option.initFrom(combo);
                option.editable = false;
                option.currentText = combo->itemText(index);
                // The part of the box left for the text once the style has taken its frame and
                // arrow. A name as wide as this still fits; one pixel more counts as cut.
                const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                                   QStyle::SC_ComboBoxEditField, combo);
                if (combo->fontMetrics().horizontalAdvance(combo->itemText(index)) > field.width())
                    cut << u"%1 \"%2\" in %3 px"_s.arg(QLatin1String(name), combo->itemText(index))
                               .arg(field.width());
            }
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u"; "_s)));
    }

    void wholePageReadableInBothThemes_data() {
        // The two widths differ enough to lay the cards out with more and with less room, and a
        // fault at either one fails its own row.
        QTest::addColumn<int>("screenWidth");
        QTest::newRow("1366") << 1366;
        QTest::newRow("1024") << 1024;
    }
    void wholePageReadableInBothThemes() {
        QFETCH(int, screenWidth);
        SettingsPage page;
        // Tall enough to show every card at once rather than a scrolled part of them.
        const QSize size = pageSizeOn(QSize(screenWidth, 768));
        page.resize(size.width(), 1900);
        // The width is part of the name, settings-cards-1366 or settings-cards-1024, which keeps
        // the two rows apart.
        const QString faults = faultsInBothThemes(&page, u"settings-cards-%1"_s.arg(screenWidth));
        QVERIFY2(faults.isEmpty(), qPrintable(faults));
    }
};

// Creates the application object before the test object, which the widgets need. The moc output is
// included after it because a class with Q_OBJECT declared in a .cpp file has its generated code
// compiled in that same file.
QTEST_MAIN(TestSettingsCards)
#include "tst_settingscards.moc"
