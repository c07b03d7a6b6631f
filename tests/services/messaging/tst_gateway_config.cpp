/*
 * Saves and reloads the gateway settings through the one CommunicationGatewayManager and compares
 * its held record with the rows of school_settings. A typical case opens a ScratchDatabase, writes
 * rows with setStored or a whole record with setConfig, calls loadConfig and reads config() back.
 * The manager outlives the databases, so without loadConfig a case would start from its
 * predecessor's record; firstUseLoadsTheSettings makes no such call and therefore has to run
 * first. Secrets are encrypted with a key that depends on a key folder and a machine name, which
 * some cases swap to make encryption or decryption fail.
 */
#include "core/curriculum/CurriculumRegistry.h"
#include "core/security/MachineKey.h"
#include "services/messaging/CommunicationGatewayManager.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// The same object for the whole process: what one case leaves in its held record is still there
// when the next one starts.
CommunicationGatewayManager *gateways() {
    return CommunicationGatewayManager::instance();
}

// The keys whose values are stored encrypted. A new secret field belongs here too, or the loops
// below will not cover it.
const QStringList kSecretKeys{u"email_api_key"_s, u"smtp_password"_s, u"sms_api_key"_s, u"sms_api_secret"_s,
                              u"whatsapp_api_key"_s};

// A record in which every field differs from its default and from every other field.
GatewayConfig sampleConfig() {
    GatewayConfig config;
    config.email_provider = u"gmail"_s;
    config.email_delivery_mode = u"smtp"_s;
    config.email_api_url = u"https://mail-api.example.net/email/api/send"_s;
    // The five secrets all contain the word "plain", which lets storedForms detect clear text in a
    // stored value without knowing which secret it looks at.
    config.email_api_key = u"email-key-plain-41"_s;
    config.smtp_host = u"smtp.example.net"_s;
    config.smtp_port = 587;
    config.smtp_ssl = false;
    config.smtp_username = u"bursar@shule.example.org"_s;
    config.smtp_password = u"smtp-pass-plain-42"_s;
    config.sender_email = u"office@shule.example.org"_s;
    config.sender_name = u"Shule ya Mfano"_s;
    config.reply_to_email = u"fees@shule.example.org"_s;
    config.sms_provider = u"africastalking"_s;
    config.sms_endpoint = u"https://sms.example.net/version1/messaging"_s;
    config.sms_api_key = u"sms-key-plain-43"_s;
    config.sms_api_secret = u"sms-secret-plain-44"_s;
    config.sms_username = u"shule_sms"_s;
    config.sms_sender_id = u"SHULE"_s;
    config.whatsapp_provider = u"meta_cloud"_s;
    config.whatsapp_endpoint = u"https://wa.example.net/v19.0"_s;
    config.whatsapp_api_key = u"wa-key-plain-45"_s;
    config.whatsapp_username = u"shule_wa"_s;
    config.whatsapp_sender_phone = u"+254700000001"_s;
    config.whatsapp_phone_number_id = u"1098765"_s;
    // Differs from the KE detected in the cases that use this record, so a region taken over from
    // a saved record would be noticed.
    config.region_code = u"US"_s;
    return config;
}

// Every stored gateway row, key to value.
QMap<QString, QString> storedRows(const QSqlDatabase &db) {
    // A map is ordered by key, so two snapshots compare equal whatever order the rows were read
    // in.
    QMap<QString, QString> rows;
    QSqlQuery query(db);
    query.exec(u"SELECT key, value FROM school_settings"_s);
    while (query.next())
        rows.insert(query.value(0).toString(), query.value(1).toString());
    return rows;
}

void setStored(const QString &key, const QString &value) {
    if (value != "<none>"_L1)
        QVERIFY(DatabaseManager::instance()->setSetting(key, value.isNull() ? QString(""_L1) : value));
}

} // namespace

class GatewayConfigTest : public QObject {
    Q_OBJECT

private:
    // Holds the key folders of the whole run and is removed together with the test object.
    QTemporaryDir m_keys;

    // Each test's key file is its own; a blocked folder makes encryption impossible.
    void useKeyFolder(const QString &name) {
        // The folder and the machine name together decide which stored secrets can be read, so the
        // same folder with another name does not decrypt them.
        setWorkstationKeySource(m_keys.filePath(name), QByteArrayLiteral("machine-a"));
    }
    // The key folder is placed below a regular file, where no folder can be created or opened, so
    // no key can be had.
    void blockEncryption() {
        const QString blocker = m_keys.filePath(u"blocker"_s);
        QVERIFY(writeFileBytes(blocker, "a file, not a folder"));
        setWorkstationKeySource(blocker + u"/keys"_s, QByteArrayLiteral("machine-a"));
    }

private slots:
    void initTestCase() {
        setApplicationIdentity();
        QVERIFY(m_keys.isValid());
    }

    // Set before every data row, so a row that blocked encryption or changed the machine name does
    // not affect the next.
    void init() { useKeyFolder(u"keys"_s); }
    void cleanup() { resetWorkstationKeySource(); }

    // The manager reads the settings once, when it is first asked for. Runs first.
    void firstUseLoadsTheSettings() {
        // Qt Test runs the slots in the order they are declared, which is what keeps this one
        // first. The rows must be stored before gateways() is called, because that first call is
        // what reads them; any earlier use would have fixed the record already.
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        setStored(u"sms_provider"_s, u"termii"_s);
        setStored(u"smtp_port"_s, u"2525"_s);
        const GatewayConfig config = gateways()->config();
        QCOMPARE(config.sms_provider, u"termii"_s);
        QCOMPARE(config.smtp_port, 2525);
    }

    // A school that stored nothing holds the defaults; the sender comes from the school's
    // own e-mail and name when those exist, a stored empty text included.
    void defaults_data() {
        QTest::addColumn<QString>("schoolEmail");
        QTest::addColumn<QString>("schoolName");
        QTest::addColumn<QString>("senderEmail");
        QTest::addColumn<QString>("senderName");
        QTest::newRow("nothing stored")
            << u"<none>"_s << u"<none>"_s << u"info@school.example.com"_s << u"School Administration"_s;
        QTest::newRow("school's e-mail and name") << u"head@shule.example.org"_s << u"Shule ya Mfano"_s
                                                  << u"head@shule.example.org"_s << u"Shule ya Mfano"_s;
        // An existing row counts even when its text is empty; the built-in name is used only when
        // there is no row.
        QTest::newRow("empty school name") << u"<none>"_s << u""_s << u"info@school.example.com"_s << u""_s;
    }

    // Stores the school's own e-mail and name, or neither, and expects every other field to be
    // what a new GatewayConfig holds.
    void defaults() {
        QFETCH(QString, schoolEmail);
        QFETCH(QString, schoolName);
        QFETCH(QString, senderEmail);
        QFETCH(QString, senderName);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        setStored(u"school_email"_s, schoolEmail);
        setStored(u"school_name"_s, schoolName);
        gateways()->loadConfig();

        GatewayConfig expected;
        expected.sender_email = senderEmail;
        expected.sender_name = senderName;
        QCOMPARE(gateways()->config(), expected);
        // The comparison above takes its defaults from GatewayConfig itself and would follow any
        // change to them; these literals pin the values.
        const GatewayConfig held = gateways()->config();
        QCOMPARE(held.email_provider, u"mspace"_s);
        QCOMPARE(held.email_delivery_mode, u"json_api"_s);
        QCOMPARE(held.smtp_port, 465);
        QVERIFY(held.smtp_ssl);
        QCOMPARE(held.sms_sender_id, u"Quellora"_s);
        QCOMPARE(held.region_code, u"KE"_s);
        QVERIFY(held.sms_api_key.isEmpty());
    }

    // How each field lands in school_settings, read back with plain SQL: the five secrets as
    // "enc:v1:" values that decrypt to what was saved, every other field as its text.
    void storedForms_data() {
        // One row per stored key. region_code has none because it is not stored, which storedForms
        // checks separately.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored"); // "<secret>": encrypted form of the held value
        const GatewayConfig sample = sampleConfig();
        QTest::newRow("email_provider") << u"email_provider"_s << sample.email_provider;
        QTest::newRow("email_delivery_mode") << u"email_delivery_mode"_s << sample.email_delivery_mode;
        QTest::newRow("email_api_url") << u"email_api_url"_s << sample.email_api_url;
        QTest::newRow("email_api_key") << u"email_api_key"_s << u"<secret>"_s;
        QTest::newRow("smtp_host") << u"smtp_host"_s << sample.smtp_host;
        QTest::newRow("smtp_port") << u"smtp_port"_s << u"587"_s;
        // The flag is stored as "0" or "1"; smtpSsl shows that reading accepts no other text for
        // on.
        QTest::newRow("smtp_ssl") << u"smtp_ssl"_s << u"0"_s;
        QTest::newRow("smtp_username") << u"smtp_username"_s << sample.smtp_username;
        QTest::newRow("smtp_password") << u"smtp_password"_s << u"<secret>"_s;
        QTest::newRow("sender_email") << u"sender_email"_s << sample.sender_email;
        QTest::newRow("sender_name") << u"sender_name"_s << sample.sender_name;
        QTest::newRow("reply_to_email") << u"reply_to_email"_s << sample.reply_to_email;
        QTest::newRow("sms_provider") << u"sms_provider"_s << sample.sms_provider;
        QTest::newRow("sms_endpoint") << u"sms_endpoint"_s << sample.sms_endpoint;
        QTest::newRow("sms_api_key") << u"sms_api_key"_s << u"<secret>"_s;
        QTest::newRow("sms_api_secret") << u"sms_api_secret"_s << u"<secret>"_s;
        QTest::newRow("sms_username") << u"sms_username"_s << sample.sms_username;
        QTest::newRow("sms_sender_id") << u"sms_sender_id"_s << sample.sms_sender_id;
        QTest::newRow("whatsapp_provider") << u"whatsapp_provider"_s << sample.whatsapp_provider;
        QTest::newRow("whatsapp_endpoint") << u"whatsapp_endpoint"_s << sample.whatsapp_endpoint;
        QTest::newRow("whatsapp_api_key") << u"whatsapp_api_key"_s << u"<secret>"_s;
        QTest::newRow("whatsapp_username") << u"whatsapp_username"_s << sample.whatsapp_username;
        QTest::newRow("whatsapp_sender_phone") << u"whatsapp_sender_phone"_s << sample.whatsapp_sender_phone;
        QTest::newRow("whatsapp_phone_number_id")
            << u"whatsapp_phone_number_id"_s << sample.whatsapp_phone_number_id;
    }

    // Saves the complete sample for each row, but looks at one key, so a failure names the field
    // at fault.
    void storedForms() {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        // Reads this database first, so that the region held is the one detected here and not one
        // left by an earlier case.
        gateways()->loadConfig();
        QString error;
        QVERIFY2(gateways()->setConfig(sampleConfig(), &error), qPrintable(error));

        QSqlQuery query(scratch.db());
        query.prepare(u"SELECT value FROM school_settings WHERE key = ?"_s);
        query.addBindValue(key);
        QVERIFY(query.exec() && query.next());
        const QString value = query.value(0).toString();
        // A second row for the key would mean that the save added one instead of replacing it.
        QVERIFY(!query.next());
        if (stored == "<secret>"_L1) {
            QVERIFY2(value.startsWith(u"enc:v1:"_s), qPrintable(value));
            // Together these rule out clear text behind the marker and a value that cannot be read
            // back here.
            QVERIFY(!value.contains(u"plain"_s));
            QVERIFY(!decryptSettingValue(value).isEmpty());
        } else {
            QCOMPARE(value, stored);
        }

        // Read back, the record is the one saved; only region_code is the school's own.
        gateways()->loadConfig();
        GatewayConfig expected = sampleConfig();
        expected.region_code = u"KE"_s;
        QCOMPARE(gateways()->config(), expected);
        // The region in the saved record is dropped altogether and not stored under its key.
        QCOMPARE(
            scalar(scratch.db(), u"SELECT COUNT(*) FROM school_settings WHERE key = 'region_code'"_s).toInt(),
            0);
    }

    // A record with nothing filled in stores every key, the secrets as empty text.
    void defaultRecordStoresEveryKey() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        gateways()->loadConfig();
        QString error;
        QVERIFY2(gateways()->setConfig(GatewayConfig(), &error), qPrintable(error));
        const QMap<QString, QString> rows = storedRows(scratch.db());
        for (const QString &key : kSecretKeys) {
            // This check has to come first: value() gives an empty string for a missing key as
            // well, so the comparison after it cannot tell an absent row from an empty one.
            QVERIFY2(rows.contains(key), qPrintable(key));
            QCOMPARE(rows.value(key), QString());
        }
        // For these fields only the presence of the row is checked, not its text.
        for (const char *key : {"smtp_username", "sms_username", "whatsapp_username", "whatsapp_sender_phone",
                                "whatsapp_phone_number_id"})
            QVERIFY2(rows.contains(QLatin1String(key)), key);
        QCOMPARE(rows.value(u"smtp_port"_s), u"465"_s);
        QCOMPARE(rows.value(u"smtp_ssl"_s), u"1"_s);
    }

    // A value that already carries the marker is stored as it is, never encrypted twice.
    void encryptedValueIsNotEncryptedAgain() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        gateways()->loadConfig();
        // Encrypted in advance with the current key, so the value has the marker and can also be
        // decrypted after the reload.
        const QString already = encryptSettingValue(u"already-secret"_s);
        GatewayConfig config = gateways()->config();
        config.sms_api_key = already;
        QVERIFY(gateways()->setConfig(config));
        QCOMPARE(storedSetting(u"sms_api_key"_s), already);
        gateways()->loadConfig();
        // One decryption gives the original text. Had the value been encrypted twice, the marked
        // text would appear here instead.
        QCOMPARE(gateways()->config().sms_api_key, u"already-secret"_s);
    }

    // When a secret cannot be encrypted here, the save is refused as a whole: no secret in
    // the clear, and no other setting half-changed beside it.
    void unencryptableSecretRefusesTheSave_data() {
        // The field names the one secret that is given in the clear; saved tells whether the whole
        // record is then expected to be stored.
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("saved");
        QTest::newRow("e-mail API key") << u"email_api_key"_s << false;
        QTest::newRow("SMTP password") << u"smtp_password"_s << false;
        QTest::newRow("SMS API key") << u"sms_api_key"_s << false;
        QTest::newRow("SMS API secret") << u"sms_api_secret"_s << false;
        QTest::newRow("WhatsApp API key") << u"whatsapp_api_key"_s << false;
        // Without a secret there is nothing to encrypt, so a missing key must not stand in the way
        // of the other settings.
        QTest::newRow("no secret given") << u""_s << true;
        // A value with the marker is stored as it is and needs no key either.
        QTest::newRow("secret already encrypted") << u"<encrypted>"_s << true;
    }

    // The order matters: the sample is saved, the encrypted value made and the rows noted while
    // encryption still works, and only then is it blocked.
    void unencryptableSecretRefusesTheSave() {
        QFETCH(QString, field);
        QFETCH(bool, saved);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        gateways()->loadConfig();
        GatewayConfig before = sampleConfig();
        QVERIFY(gateways()->setConfig(before));
        const QString alreadyEncrypted = encryptSettingValue(u"kept-as-is"_s);
        const QMap<QString, QString> rowsBefore = storedRows(scratch.db());

        // A new record has empty secrets, so the one set below is the only value that could need
        // encryption. The changed sender ID and port show whether anything else was stored.
        GatewayConfig changed;
        changed.sms_sender_id = u"CHANGED"_s;
        changed.smtp_port = 2525;
        if (field == "email_api_key"_L1) changed.email_api_key = u"plain-text-leak"_s;
        if (field == "smtp_password"_L1) changed.smtp_password = u"plain-text-leak"_s;
        if (field == "sms_api_key"_L1) changed.sms_api_key = u"plain-text-leak"_s;
        if (field == "sms_api_secret"_L1) changed.sms_api_secret = u"plain-text-leak"_s;
        if (field == "whatsapp_api_key"_L1) changed.whatsapp_api_key = u"plain-text-leak"_s;
        if (field == "<encrypted>"_L1) changed.sms_api_key = alreadyEncrypted;

        blockEncryption();
        QString error;
        QCOMPARE(gateways()->setConfig(changed, &error), saved);
        // The held record takes the new values only once they are stored.
        QCOMPARE(gateways()->config().sms_sender_id, saved ? u"CHANGED"_s : before.sms_sender_id);
        // Searches the values of all keys, so clear text stored under a wrong key would be found
        // as well.
        QCOMPARE(scalar(scratch.db(),
                        u"SELECT COUNT(*) FROM school_settings WHERE value LIKE '%plain-text-leak%'"_s)
                     .toInt(),
                 0);
        const QMap<QString, QString> rowsAfter = storedRows(scratch.db());
        if (saved) {
            QVERIFY(error.isEmpty());
            QCOMPARE(rowsAfter.value(u"sms_sender_id"_s), u"CHANGED"_s);
            QCOMPARE(rowsAfter.value(u"smtp_port"_s), u"2525"_s);
            // Stored letter for letter, as the blocked key leaves no way to encrypt it anew.
            if (field == "<encrypted>"_L1) QCOMPARE(rowsAfter.value(u"sms_api_key"_s), alreadyEncrypted);
        } else {
            // The bracket names the key that failed, for example "Gateway settings not saved
            // (sms_api_key)".
            QCOMPARE(error, u"Gateway settings not saved (%1): The secret could not be encrypted on this "
                            "workstation, so it was not saved."_s.arg(field));
            // Compares every row, the earlier secrets in their encrypted form included, so even
            // encrypting them again would count as a change.
            QCOMPARE(rowsAfter, rowsBefore);
        }
    }

    // A stored secret that does not decrypt here reads as empty; nothing else is disturbed.
    void unreadableSecretReadsEmpty_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("held"); // what the five secrets read as
        // A readable value has three parts divided by dots after the marker. This one has the
        // three parts but no valid Base64; the next ones have the wrong number of parts or nothing
        // in them.
        QTest::newRow("bad Base64") << u"enc:v1:!!!!.@@@@.####"_s << u""_s;
        QTest::newRow("two parts") << u"enc:v1:AAAAAAAAAAAAAAAA.AAAA"_s << u""_s;
        QTest::newRow("four parts") << u"<four parts>"_s << u""_s;
        QTest::newRow("marker alone") << u"enc:v1:"_s << u""_s;
        QTest::newRow("empty parts") << u"enc:v1:.."_s << u""_s;
        QTest::newRow("wrong tag") << u"<wrong tag>"_s << u""_s;
        QTest::newRow("another machine's") << u"<other machine>"_s << u""_s;
        QTest::newRow("key file replaced") << u"<new key file>"_s << u""_s;
        // Text without the marker is taken as the secret itself, so keys stored in the clear go on
        // working.
        QTest::newRow("stored in the clear") << u"clear-text-key"_s << u"clear-text-key"_s;
        // The marker is compared with its case, so this is ordinary text and not a damaged
        // encrypted value.
        QTest::newRow("marker in other case") << u"ENC:V1:abc"_s << u"ENC:V1:abc"_s;
    }

    // Builds the stored text, writes it under all five secret keys and expects them to read alike.
    // The kinds in angle brackets need a real encrypted value to start from and are made here.
    void unreadableSecretReadsEmpty() {
        QFETCH(QString, kind);
        QFETCH(QString, held);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QString stored = kind;
        if (kind == "<four parts>"_L1) {
            stored = encryptSettingValue(u"secret-value"_s) + u".AAAA"_s;
        } else if (kind == "<wrong tag>"_L1) {
            // mid(7) skips the seven characters of "enc:v1:".
            QStringList pieces = encryptSettingValue(u"secret-value"_s).mid(7).split(u'.');
            // Picks a letter that surely differs from the present one. The first character is
            // changed because its six bits all belong to the first decoded byte, so the decoded
            // part is different for certain.
            pieces[1][0] = pieces[1][0] == u'A' ? u'B' : u'A';
            stored = u"enc:v1:"_s + pieces.join(u'.');
        } else if (kind == "<other machine>"_L1) {
            // Encrypts with the same key folder under another machine name, then goes back to
            // machine-a for the reading.
            setWorkstationKeySource(m_keys.filePath(u"keys"_s), QByteArrayLiteral("machine-b"));
            stored = encryptSettingValue(u"secret-value"_s);
            useKeyFolder(u"keys"_s);
        } else if (kind == "<new key file>"_L1) {
            // Here the machine stays the same and the folder differs, which gives the effect of a
            // key file that was replaced after the secret was stored.
            useKeyFolder(u"old-keys"_s);
            stored = encryptSettingValue(u"secret-value"_s);
            useKeyFolder(u"keys"_s);
        }
        // Guards the data itself: the text must carry the marker or be one of the rows expected to
        // read back unchanged. A mistyped kind in angle brackets would stop here.
        QVERIFY(stored.startsWith(u"enc:v1:"_s) || kind == held);
        for (const QString &key : kSecretKeys)
            setStored(key, stored);
        // An ordinary setting beside the damaged secrets, to show that the reading goes on after
        // them.
        setStored(u"sms_username"_s, u"still-read"_s);

        gateways()->loadConfig();
        const GatewayConfig config = gateways()->config();
        QCOMPARE(config.email_api_key, held);
        QCOMPARE(config.smtp_password, held);
        QCOMPARE(config.sms_api_key, held);
        QCOMPARE(config.sms_api_secret, held);
        QCOMPARE(config.whatsapp_api_key, held);
        QCOMPARE(config.sms_username, u"still-read"_s);
    }

    // A port that is not a whole number above zero, or does not fit an int, gives the default 465
    // instead of an error.
    void smtpPort_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("port");
        QTest::newRow("no row") << u"<none>"_s << 465;
        QTest::newRow("587") << u"587"_s << 587;
        QTest::newRow("1") << u"1"_s << 1;
        // The upper bound when reading is that of an int, not the highest port number; the row
        // after next but three, one larger, falls back to 465.
        QTest::newRow("largest int") << u"2147483647"_s << 2147483647;
        QTest::newRow("0") << u"0"_s << 465;
        QTest::newRow("-25") << u"-25"_s << 465;
        QTest::newRow("abc") << u"abc"_s << 465;
        QTest::newRow("empty") << u""_s << 465;
        QTest::newRow("just above int") << u"2147483648"_s << 465;
        QTest::newRow("far above int") << u"99999999999"_s << 465;
        QTest::newRow("decimal point") << u"587.0"_s << 465;
        // 0x24B is 587 in decimal, so a reader that accepted hexadecimal would return 587 here and
        // not the default.
        QTest::newRow("hexadecimal") << u"0x24B"_s << 465;
        QTest::newRow("digits and a word") << u"587 tls"_s << 465;
        // Blanks at the ends are ignored, whereas any other text beside the digits makes the value
        // invalid.
        QTest::newRow("blanks around") << u" 587 "_s << 587;
    }

    void smtpPort() {
        QFETCH(QString, stored);
        QFETCH(int, port);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        setStored(u"smtp_port"_s, stored);
        gateways()->loadConfig();
        QCOMPARE(gateways()->config().smtp_port, port);
    }

    // Only the exact text "1" means on. A missing row gives the default, which is on, but an empty
    // or unknown text gives off; blanks are not trimmed as they are for the port.
    void smtpSsl_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("ssl");
        QTest::newRow("no row") << u"<none>"_s << true;
        QTest::newRow("1") << u"1"_s << true;
        QTest::newRow("0") << u"0"_s << false;
        QTest::newRow("true") << u"true"_s << false;
        QTest::newRow("yes") << u"yes"_s << false;
        QTest::newRow("empty") << u""_s << false;
        QTest::newRow("blank before 1") << u" 1"_s << false;
        QTest::newRow("01") << u"01"_s << false;
    }

    void smtpSsl() {
        QFETCH(QString, stored);
        QFETCH(bool, ssl);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        setStored(u"smtp_ssl"_s, stored);
        gateways()->loadConfig();
        QCOMPARE(gateways()->config().smtp_ssl, ssl);
    }

    // An SMS provider stored as empty text takes the country's recommendation in memory only.
    void emptySmsProvider_data() {
        // The curriculum decides the region, and the region the recommended provider; stored and
        // held are kept apart to show that the row itself is not changed.
        QTest::addColumn<QString>("curriculum");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("region");
        QTest::newRow("Nigeria, empty") << u"waec_west_africa"_s << u""_s << u"termii"_s << u"NG"_s;
        QTest::newRow("India, empty") << u"indian_cbse"_s << u""_s << u"msg91"_s << u"IN"_s;
        QTest::newRow("US, empty") << u"american_k12"_s << u""_s << u"twilio"_s << u"US"_s;
        // The recommendation for this region is the same as the default, so the provider alone
        // would not show which of them applied.
        QTest::newRow("France, empty") << u"french_bac"_s << u""_s << u"mspace"_s << u"FR"_s;
        // The recommendation replaces only a row that is present and empty. Without a row the
        // default mspace is held, although termii is the choice for Nigeria.
        QTest::newRow("Nigeria, no row") << u"waec_west_africa"_s << u"<none>"_s << u"mspace"_s << u"NG"_s;
        QTest::newRow("Nigeria, chosen") << u"waec_west_africa"_s << u"twilio"_s << u"twilio"_s << u"NG"_s;
        // A single blank is not empty text, so it is held as it stands.
        QTest::newRow("Nigeria, a blank") << u"waec_west_africa"_s << u" "_s << u" "_s << u"NG"_s;
    }

    void emptySmsProvider() {
        QFETCH(QString, curriculum);
        QFETCH(QString, stored);
        QFETCH(QString, held);
        QFETCH(QString, region);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        // The region is detected while loading, so the curriculum has to be selected before
        // loadConfig.
        CurriculumRegistry::instance()->setSelectedCurricula({curriculum});
        setStored(u"sms_provider"_s, stored);
        gateways()->loadConfig();
        QCOMPARE(gateways()->config().sms_provider, held);
        QCOMPARE(gateways()->config().region_code, region);
        // storedSetting answers "<missing>" when there is no row, so this also shows that loading
        // does not add one.
        QCOMPARE(storedSetting(u"sms_provider"_s), stored == "<none>"_L1 ? u"<missing>"_s : stored);
    }

    // The region is the detected one until the next start, whatever a saved record says; an
    // empty SMS provider given to setConfig stays empty until then too.
    void setConfigKeepsTheDetectedRegion() {
        // Changes region and provider in a copy of the held record, saves it and finds that the
        // provider is taken over and the region is not.
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        CurriculumRegistry::instance()->setSelectedCurricula({u"waec_west_africa"_s});
        gateways()->loadConfig();
        QCOMPARE(gateways()->config().region_code, u"NG"_s);

        GatewayConfig config = gateways()->config();
        config.region_code = u"US"_s;
        config.sms_provider = QString();
        QVERIFY(gateways()->setConfig(config));
        QCOMPARE(gateways()->config().region_code, u"NG"_s);
        // The recommendation is filled in by loadConfig; setConfig holds and stores the empty text
        // as given.
        QCOMPARE(gateways()->config().sms_provider, QString());
        QCOMPARE(storedSetting(u"sms_provider"_s), QString());
        QCOMPARE(storedSetting(u"region_code"_s), u"<missing>"_s);
    }

    // Settings that could not be read are no gateway nobody configured: nothing is sent, or
    // queued as awaiting credentials, on the defaults held then, and the held record is not saved
    // over the school's own. Once they can be read, the next use reads them again.
    void unreadSettingsAreNoGateway_data() {
        // Three ways of sending and one of saving, which must all be refused with the same text.
        QTest::addColumn<QString>("action");
        QTest::newRow("sms") << u"sms"_s;
        QTest::newRow("whatsapp") << u"whatsapp"_s;
        QTest::newRow("email") << u"email"_s;
        QTest::newRow("save") << u"save"_s;
    }
    void unreadSettingsAreNoGateway() {
        QFETCH(QString, action);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        gateways()->loadConfig();
        QVERIFY(gateways()->setConfig(sampleConfig()));
        const QMap<QString, QString> stored = storedRows(scratch.db());
        // With the table renamed the query fails, which is different from an empty table, where
        // the defaults would be right. The rows survive under the other name and can be compared
        // afterwards.
        QVERIFY(exec(scratch.db(), u"ALTER TABLE school_settings RENAME TO away"_s));
        gateways()->loadConfig();
        QString error;
        bool done = true;
        if (action == "sms"_L1)
            done = gateways()->sendSingleSms(u"0712345678"_s, u"Hello"_s, &error);
        else if (action == "whatsapp"_L1)
            done = gateways()->sendSingleWhatsApp(u"0712345678"_s, u"Hello"_s, &error);
        else if (action == "email"_L1)
            done = gateways()->sendSingleEmail(u"parent@example.org"_s, u"Fees"_s, u"<p>Hello</p>"_s, &error);
        else
            done = gateways()->saveConfig(&error);
        // Renamed back before the checks, because storedRows and the save below need the table
        // under its own name.
        QVERIFY(exec(scratch.db(), u"ALTER TABLE away RENAME TO school_settings"_s));
        QVERIFY(!done);
        QCOMPARE(error, gatewaySettingsUnreadText());
        // A message queued for want of credentials would have left a notice here.
        QCOMPARE(scalar(scratch.db(), u"SELECT COUNT(*) FROM parent_notices"_s).toInt(), 0);
        QCOMPARE(storedRows(scratch.db()), stored);

        // saveConfig reads the settings again before it stores them. Had it saved the defaults
        // held since the failed read, the comparison below would not find the sample.
        QVERIFY2(gateways()->saveConfig(&error), qPrintable(error));
        GatewayConfig expected = sampleConfig();
        // The region is never part of what was saved, so it is taken from the held record and left
        // out of the comparison.
        expected.region_code = gateways()->config().region_code;
        QCOMPARE(gateways()->config(), expected);
    }

    // Without an open file nothing is stored and the caller hears why.
    void saveWithoutDatabaseIsRefused() {
        // No ScratchDatabase is opened in this case, and closing the file makes sure that none is
        // left open from elsewhere.
        DatabaseManager::instance()->closeDatabase();
        QString error;
        QVERIFY(!gateways()->setConfig(sampleConfig(), &error));
        // Only the start is fixed; the rest of the message gives the reason.
        QVERIFY2(error.startsWith(u"Gateway settings not saved"_s), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(GatewayConfigTest)
#include "tst_gateway_config.moc"
