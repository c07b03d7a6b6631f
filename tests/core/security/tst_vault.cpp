/*
 * Checks the encrypted backup files: their exact bytes, who can open them, and what the readers
 * and writers do with damaged, foreign, unreadable or unsuitable paths. Most tests write a file
 * into one shared temporary folder, through the writer or byte by byte, and compare the header,
 * the payload or the refusal sentence. The workstation key source, the derivation count and the
 * database settings are shared state, so a test that changes the first two sets them back. The
 * same program also serves as a child process for work that may block or hit a file-size limit.
 */
#include "core/database/DatabaseManager.h"
#include "core/security/Crypto.h"
#include "core/security/MachineKey.h"
#include "core/security/Vault.h"
#include "core/util/Clock.h"
#include "support/InterruptedReads.h"
#include "support/LimitedWrite.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"
#include "support/UnreadableColumn.h"
#include "support/VaultTexts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <qplatformdefs.h>

#include <fcntl.h>
#include <unistd.h>

using namespace quellora;
using namespace quellora::test;

namespace {

// The file format's fixed derivation inputs. Files already written depend on them, so they
// are spelled out here rather than borrowed from the code under test.
const QByteArray kCurrentLabel("QuelloraVaultKeyDerivation-v2:");
const QByteArray kDefaultKeyMaterial =
    QByteArray::fromHex("918398384217777f51ec24aad52230898596f389003c5a10f0e30f62e3bd7d2c");
const QByteArray kLegacyLabel("QLABK1-LOCAL");

// The count changes nothing the tests check but their time, except where a test pins the
// bytes of the format, which runs under the format's own count (FormatKeyCost).
constexpr int kQuickIterations = 1000;

// Selects the format's own derivation count for as long as the object lives. The destructor
// returns to the quick count even when a failed check leaves the test early, so later tests stay
// fast. Passing 0 means the format's count, which is 210000 in the tests that derive the key
// themselves.
struct FormatKeyCost {
    FormatKeyCost() { setVaultKeyIterations(0); }
    ~FormatKeyCost() { setVaultKeyIterations(kQuickIterations); }
};

// Why the vault would not open, or "opened" when it did.
QString openRefusal(const QString &path, const QString &password) {
    const Fetched<OpenedVault> opened = openEncryptedVault(path, password);
    return opened.ok() ? QStringLiteral("opened") : opened.why();
}

// The payload of a vault that opens, or why it would not, so a comparison names the reason.
QByteArray openedPayload(const QString &path, const QString &password) {
    const Fetched<OpenedVault> opened = openEncryptedVault(path, password);
    return opened.ok() ? opened.value().payload : "not opened: " + opened.why().toUtf8();
}

// Length fields are stored most significant byte first: 65536 becomes 00 01 00 00. The buffer may
// start uninitialized because the conversion fills its four bytes.
QByteArray bigEndian(quint32 value) {
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The layout test spells these values out again as JSON, and the changed-header test replaces part
// of the school name, so a change here has to be made there too.
VaultHeader sampleHeader() {
    VaultHeader header;
    header.package_kind = QStringLiteral("PERIOD_CLOSE_DELTA");
    header.school_name = QStringLiteral("Jua Kali Academy");
    header.campus_name = QStringLiteral("Main Campus");
    header.academic_year = QStringLiteral("2026");
    header.current_term = QStringLiteral("Term 1");
    header.student_count = 412;
    header.created_at = QStringLiteral("2026-03-01T10:15:00");
    header.app_version = QStringLiteral("1.0.0");
    header.password_protected = true; // ignored by the writer
    return header;
}

// The older layout is 8 bytes of magic, 16 of salt, 12 of nonce and 16 of tag, 52 in all, followed
// by the ciphertext. The caller supplies the key, already derived, so the same builder serves
// vaults with and without a password. A failed encryption gives an empty array.
QByteArray legacyVault(const QByteArray &key, const QByteArray &salt, const QByteArray &payload) {
    QByteArray iv, tag, ciphertext;
    if (!aesGcmEncrypt(key, payload, &iv, &tag, &ciphertext)) return {};
    // The explicit length keeps the two zero bytes of the magic; taken as a plain C string it
    // would end after six characters.
    return QByteArray("QLABK1\0\0", 8) + salt + iv + tag + ciphertext;
}

// Child mode: a vault far larger than the file-size limit the child runs under.
bool writeLargeVault(const QString &path, QString *error) {
    // 1 << 20 is 1048576 bytes, sixteen times the 65536-byte limit the parent asks for, so the
    // write breaks off part-way and not at its start.
    return writeEncryptedVault(QByteArray(1 << 20, 'p'), VaultHeader(), path, QStringLiteral("pw"), error);
}

// Child mode: every reader of vault files on one path, one line each, for a parent that can
// stop a reader that blocks rather than wait with it.
int runReaders(const QString &path, const QString &spare) {
    const auto outcome = [](bool done, const QString &error) {
        return done ? QStringLiteral("yes") : QStringLiteral("no, ") + error;
    };
    QString decryptError, encryptError;
    // The empty password is enough, since the paths given here are expected to fail before any key
    // matters. Both conversions name the spare path as output, so the parent can tell from its
    // absence that neither produced a file.
    const Fetched<OpenedVault> opened = openEncryptedVault(path, QString());
    const bool decrypted = decryptVaultToFile(path, spare, QString(), &decryptError);
    const bool encrypted = encryptFileToVault(path, spare, QString(), &encryptError);
    const Fetched<bool> vault = isEncryptedVaultFile(path);
    const Fetched<VaultHeader> header = readBackupHeader(path);
    // Arguments are evaluated before the call, so the callers below test ok() before they touch
    // value(). A failed read takes precedence over both other texts, which keeps "could not be
    // read" apart from "no".
    const auto answer = [](bool ok, const QString &why, bool yes, const QString &yesText,
                           const QString &noText) {
        return !ok ? QStringLiteral("unread, ") + why : yes ? yesText : noText;
    };
    const QStringList report = {
        QStringLiteral("vault file: ") + answer(vault.ok(), vault.why(), vault.ok() && vault.value(),
                                                QStringLiteral("yes"), QStringLiteral("no")),
        QStringLiteral("header: ") + answer(header.ok(), header.why(), header.ok() && header.value().valid,
                                            QStringLiteral("valid"), QStringLiteral("invalid")),
        QStringLiteral("open: ") + outcome(opened.ok(), opened.why()),
        QStringLiteral("decrypt: ") + outcome(decrypted, decryptError),
        QStringLiteral("encrypt: ") + outcome(encrypted, encryptError),
    };
    // The parent compares this text as a whole, so the order of the lines and their wording are
    // part of the test.
    fputs((report.join(u'\n') + u'\n').toUtf8().constData(), stdout);
    return 0;
}

} // namespace

// Qt Test runs the slots in the order of their declaration, and a slot whose name ends in _data
// fills the rows for its namesake. The folder lives as long as the object, so files of earlier
// tests remain; tests therefore use names of their own or overwrite what is there.
class VaultTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase() {
        setApplicationIdentity();
        QVERIFY(m_dir.isValid());
        // A fixed path and identifier stand in for the real workstation, so its key is not
        // involved. Tests that switch to "machine-b" return to exactly this pair.
        setWorkstationKeySource(m_dir.filePath(QStringLiteral("machine-a")), "machine-a");
        setVaultKeyIterations(kQuickIterations);
    }

    void cleanupTestCase() {
        resetWorkstationKeySource();
        setVaultKeyIterations(0);
    }

    // The file, byte by byte, and decrypted with nothing but the primitives and the format's
    // fixed derivation inputs.
    void currentLayout() {
        // Has to come before the write: the file is sealed under the format's count, and the
        // derivation below repeats it with 210000 rounds written out.
        const FormatKeyCost formatCost;
        const QString file = path(QStringLiteral("layout.qlaclose"));
        // 20 characters of JSON, a zero byte and 6 letters make 27. The zero inside shows that the
        // payload is handled by length and not cut as text.
        const QByteArray payload("{\"settings\":[1,2,3]}\0binary", 27);
        QString error;
        QVERIFY(writeEncryptedVault(payload, sampleHeader(), file, QStringLiteral("  Pass 1 "), &error));

        const QByteArray bytes = readFileBytes(file);
        // Compact JSON with its keys in alphabetical order. password_protected is true because a
        // password was given, not because the sample header says so.
        const QByteArray json(
            "{\"academic_year\":\"2026\",\"app_version\":\"1.0.0\",\"campus_name\":\"Main Campus\","
            "\"created_at\":\"2026-03-01T10:15:00\",\"current_term\":\"Term 1\","
            "\"package_kind\":\"PERIOD_CLOSE_DELTA\",\"password_protected\":true,"
            "\"school_name\":\"Jua Kali Academy\",\"student_count\":412}");
        const int h = int(json.size());
        QCOMPARE(bytes.left(8), QByteArray("QLAVLT2\0", 8));
        QCOMPARE(bytes.mid(8, 4), bigEndian(quint32(h)));
        QCOMPARE(bytes.mid(12, h), json);
        // The fixed parts are 8 for the magic, 4 for the header length, 16 for the salt, 12 for
        // the nonce and 16 for the tag, 56 in all. GCM adds no padding, so the ciphertext is as
        // long as the payload.
        QCOMPARE(bytes.size(), 56 + h + payload.size());

        QByteArray key;
        // The key is made in two steps. The key material keys an HMAC over the label and the
        // trimmed password, and that result goes into PBKDF2 with the file's salt. The blanks
        // around "Pass 1" are gone, but the one inside stays.
        const QByteArray stretched = hmacSha256(kDefaultKeyMaterial, kCurrentLabel + QByteArray("Pass 1"));
        QVERIFY(pbkdf2Sha256(stretched, bytes.mid(12 + h, 16), 210000, 32, &key));
        QByteArray opened;
        // With a header of h bytes, the salt starts at 12 + h, the nonce at 28 + h, the tag at 40
        // + h and the ciphertext at 56 + h. The last argument is the associated data, everything
        // before the salt, which ties the readable header to the tag.
        QVERIFY(aesGcmDecrypt(key, bytes.mid(28 + h, 12), bytes.mid(40 + h, 16), bytes.mid(56 + h), &opened,
                              bytes.left(12 + h)));
        QCOMPARE(opened, payload);
        // Readable and writable by the owner alone.
        QCOMPARE(fileMode(file), 0600);
    }

    void roundTrips_data() {
        QTest::addColumn<QString>("writePassword");
        QTest::addColumn<QString>("openPassword");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("protectedFlag");
        // Made once for the whole table, so the rows share the same 5000 bytes, and different ones
        // on the next run.
        const QByteArray binary = randomBytes(5000);
        QTest::newRow("same password") << "Siri#2026"
                                       << "Siri#2026" << binary << true << true;
        QTest::newRow("password trimmed on both sides") << "Siri#2026"
                                                        << " \tSiri#2026  " << binary << true << true;
        QTest::newRow("one letter in another case") << "Siri#2026"
                                                    << "siri#2026" << binary << false << true;
        QTest::newRow("no password") << ""
                                     << "" << binary << true << false;
        // Blanks are trimmed before the writer decides whether there is a password, so three
        // spaces give an unprotected vault that opens with the empty password.
        QTest::newRow("blank password is no password") << "   "
                                                       << "" << binary << true << false;
        // A password that was not needed is not ignored: it enters the derivation, gives another
        // key and the vault stays shut.
        QTest::newRow("password given for a passwordless vault") << ""
                                                                 << "x" << binary << false << false;
        QTest::newRow("empty payload") << "pw"
                                       << "pw" << QByteArray() << true << true;
    }

    void roundTrips() {
        QFETCH(QString, writePassword);
        QFETCH(QString, openPassword);
        QFETCH(QByteArray, payload);
        QFETCH(bool, opens);
        QFETCH(bool, protectedFlag);
        const QString file = path(QStringLiteral("round.qlabackup"));
        VaultHeader written = sampleHeader();
        // An empty package kind is written as FULL_BACKUP, as the checks on the stored header
        // show.
        written.package_kind.clear();
        QVERIFY(writeEncryptedVault(payload, written, file, writePassword));
        QCOMPARE(readBackupHeader(file).value().password_protected, protectedFlag);
        QCOMPARE(readBackupHeader(file).value().package_kind, QStringLiteral("FULL_BACKUP"));

        const Fetched<OpenedVault> opened = openEncryptedVault(file, openPassword);
        QCOMPARE(opened.ok(), opens);
        // A refused vault has no value to look at, so the row ends once the reason is checked.
        if (!opens) {
            QCOMPARE(opened.why(), kUnlockFailed);
            return;
        }
        QCOMPARE(opened.value().payload, payload);
        const VaultHeader &header = opened.value().header;
        QVERIFY(header.valid);
        QCOMPARE(header.format, QStringLiteral("QLAVLT2"));
        QCOMPARE(header.package_kind, QStringLiteral("FULL_BACKUP"));
        QCOMPARE(header.school_name, written.school_name);
        QCOMPARE(header.student_count, 412);
        QCOMPARE(header.password_protected, protectedFlag);
        // With nothing to encrypt, the file ends right after the tag, at 56 bytes plus the header.
        // The header length is read back from bytes 8 to 11, written as hex and parsed in base 16.
        if (payload.isEmpty())
            QCOMPARE(QFileInfo(file).size(),
                     56 + qint64(readFileBytes(file).mid(8, 4).toHex().toLongLong(nullptr, 16)));
    }

    // The current layout does not depend on the workstation: a vault without a password
    // opens on any installation.
    void passwordlessVaultOpensElsewhere() {
        const QString file = path(QStringLiteral("portable.qlabackup"));
        QVERIFY(writeEncryptedVault("school image", VaultHeader(), file, QString()));
        // From here the process has another workstation key. If that key took part in the current
        // layout, the vault just written would no longer open.
        setWorkstationKeySource(m_dir.filePath(QStringLiteral("machine-b")), "machine-b");
        QCOMPARE(openedPayload(file, QString()), QByteArray("school image"));
        setWorkstationKeySource(m_dir.filePath(QStringLiteral("machine-a")), "machine-a");
    }

    // The derivation's key material is the setting, whose default every installation shares.
    void keyMaterialComesFromTheSetting() {
        const QString file = path(QStringLiteral("material.qlabackup"));
        // Sealed before the scratch database exists, so the built-in material is used. That it
        // still opens once the database is there, with the setting unset, shows that both cases
        // share the default.
        QVERIFY(writeEncryptedVault("payload", VaultHeader(), file, QString()));
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QCOMPARE(openedPayload(file, QString()), QByteArray("payload"));
        // The setting holds the material as hex: 64 digits stand for 32 bytes, the size of the
        // default.
        QVERIFY(DatabaseManager::instance()->setSetting(QStringLiteral("vault_key_material"),
                                                        QString(64, QLatin1Char('7'))));
        QCOMPARE(openRefusal(file, QString()), kUnlockFailed);
        // Storing the default explicitly gives the same key as having no setting, so the vault
        // opens again.
        QVERIFY(DatabaseManager::instance()->setSetting(QStringLiteral("vault_key_material"),
                                                        QString::fromLatin1(kDefaultKeyMaterial.toHex())));
        QCOMPARE(openedPayload(file, QString()), QByteArray("payload"));
    }

    // The school's key material that could not be read is no reason to seal or open with the
    // built-in one: a backup made then would not open with the school's own. Nothing is written,
    // nothing is opened, and the sentence says why; read again, the school's key seals and opens.
    void unreadKeyMaterialSealsAndOpensNothing() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->setSetting(QStringLiteral("vault_key_material"), QString(64, QLatin1Char('7'))));
        const QString earlier = path(QStringLiteral("school-key.qlabackup"));
        // Sealed while the setting could be read, so a later refusal to open it comes from the
        // unread setting and not from the file.
        QVERIFY(writeEncryptedVault("sealed under the school's key", VaultHeader(), earlier, QString()));
        const QString unread = path(QStringLiteral("key-unread.qlabackup"));
        QFile::remove(unread);
        QString sealError, backupError;
        // Starts as true, so the failure checked below must come from the writer's answer.
        bool sealed = true;
        QString opened;
        {
            // The setting is unreadable only within this block. Results are collected here and
            // compared after it, once the column has been put back, so a failed comparison does
            // not leave the database altered.
            UnreadableColumn material(scratch.db(), QStringLiteral("school_settings"),
                                      QStringLiteral("value"), QStringLiteral("key = 'vault_key_material'"));
            QVERIFY(material.ok());
            sealed = writeEncryptedVault("payload", VaultHeader(), unread, QString(), &sealError);
            opened = openRefusal(earlier, QString());
            QVERIFY(material.putBack());
        }
        const QString sentence =
            QStringLiteral("The school's backup key could not be read from the school's "
                           "settings, so no backup or package was made or opened. Please try again.");
        QVERIFY(!sealed);
        QCOMPARE(sealError, sentence);
        QVERIFY(!QFile::exists(unread));
        QCOMPARE(opened, sentence);
        // The same file opens without being rewritten, so the failed attempt changed neither the
        // file nor the stored key.
        QCOMPARE(openedPayload(earlier, QString()), QByteArray("sealed under the school's key"));
        QVERIFY(dbm->createPasswordlessBackup(unread, &backupError));
        QVERIFY(openEncryptedVault(unread, QString()).ok());
    }

    // A backup made while the school's name, campus, year and term could not be read carries them
    // as unknown (empty), never "Your School" or "Term 1"; the backup itself, a copy of the file,
    // is made, sealed with the school's own key.
    void unreadNamesAreNoMadeUpHeader() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->setSetting(QStringLiteral("school_name"), QStringLiteral("Mlima Academy")));
        QVERIFY(dbm->setSetting(QStringLiteral("current_term"), QStringLiteral("Term 3")));
        const QString file = path(QStringLiteral("names-unread.qlabackup"));
        QString error;
        bool made = false;
        int left = -1;
        {
            // The key's read, made before the work leaves the window, goes through; the header's
            // four reads after it fail.
            InterruptedReads names(scratch.db(), "SELECT value FROM school_settings WHERE key", 4, 1);
            QVERIFY(names.ok());
            made = dbm->createPasswordlessBackup(file, &error);
            left = names.left();
        }
        QVERIFY2(made, qPrintable(error));
        // None of the four failures is left over, so the header's reads really took place and
        // failed. Without this check, empty fields might come from settings that were not asked
        // for.
        QCOMPARE(left, 0);
        const VaultHeader header = readBackupHeader(file).value();
        QCOMPARE(header.school_name, QString());
        QCOMPARE(header.campus_name, QString());
        QCOMPARE(header.academic_year, QString());
        QCOMPARE(header.current_term, QString());
        QVERIFY(openEncryptedVault(file, QString()).ok());

        // Made again over the same file with the reads working, which shows that the empty names
        // came from the failed reads and were not kept.
        QVERIFY(dbm->createPasswordlessBackup(file, &error));
        QCOMPARE(readBackupHeader(file).value().school_name, QStringLiteral("Mlima Academy"));
        QCOMPARE(readBackupHeader(file).value().current_term, QStringLiteral("Term 3"));
    }

    // Every byte of every region (magic, header length, header, salt, nonce, tag, ciphertext)
    // is authenticated: one changed bit anywhere and the vault does not open.
    void everySingleByteFlipFails() {
        const QString file = path(QStringLiteral("flip.qlabackup"));
        VaultHeader header;
        // A short header and an 8-byte payload keep the file small, since the loop below writes
        // and opens one file for each byte.
        header.school_name = QStringLiteral("A");
        QVERIFY(writeEncryptedVault("payload!", header, file, QStringLiteral("pw")));
        const QByteArray original = readFileBytes(file);
        // The offset at which the header ends and the salt begins: 12 bytes of magic and length,
        // plus the length stored at byte 8.
        const int body = 12 + int(qFromBigEndian<quint32>(original.constData() + 8));
        const auto region = [body](int i) {
            if (i < 8) return "magic";
            if (i < 12) return "header length";
            if (i < body) return "header";
            if (i < body + 16) return "salt";
            if (i < body + 28) return "nonce";
            if (i < body + 44) return "tag";
            return "ciphertext";
        };
        QCOMPARE(original.size(), body + 44 + 8);
        const QString flipped = path(QStringLiteral("flipped.qlabackup"));
        for (int i = 0; i < original.size(); ++i) {
            QByteArray bytes = original;
            // Exclusive-or with 1 turns the lowest bit over, so the byte differs whatever its
            // value was. In the length field, byte 8 then adds 16777216 and byte 11 changes the
            // length by one, so both an absurd and a nearly right length are tried.
            bytes[i] = char(bytes.at(i) ^ 0x01);
            QVERIFY(writeFileBytes(flipped, bytes));
            QVERIFY2(!openEncryptedVault(flipped, QStringLiteral("pw")).ok(),
                     qPrintable(QStringLiteral("byte %1 (%2) changed, still opened")
                                    .arg(i)
                                    .arg(QLatin1String(region(i)))));
        }
        // The untouched file still opens, so the refusals in the loop came from the changed bytes
        // and not from a wrong password or a bad start.
        QCOMPARE(openedPayload(file, QStringLiteral("pw")), QByteArray("payload!"));
    }

    // The clear header can be read unauthenticated, even after a change; opening then fails.
    void changedHeaderIsReadableButDoesNotOpen() {
        const QString file = path(QStringLiteral("changed.qlabackup"));
        QVERIFY(writeEncryptedVault("payload", sampleHeader(), file, QStringLiteral("pw")));
        QByteArray bytes = readFileBytes(file);
        // The replacement has the same length, so the stored header length still fits and the JSON
        // still parses. That leaves authentication as the reason for the refusal.
        bytes.replace("Jua Kali", "Jua Bali");
        QVERIFY(writeFileBytes(file, bytes));
        QCOMPARE(readBackupHeader(file).value().school_name, QStringLiteral("Jua Bali Academy"));
        QCOMPARE(openRefusal(file, QStringLiteral("pw")), kUnlockFailed);
    }

    void headerReading_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("count");
        const QByteArray magic("QLAVLT2\0", 8);
        // Builds the magic, the length and the JSON, with no salt or ciphertext after them:
        // reading the header needs no more of the file than that.
        auto current = [&](const QByteArray &json) {
            return QByteArray(magic + bigEndian(quint32(json.size())) + json);
        };
        QTest::newRow("object") << current("{\"package_kind\":\"PERIOD_CLOSE_DELTA\",\"student_count\":7}")
                                << true << "PERIOD_CLOSE_DELTA" << 7;
        QTest::newRow("no package kind") << current("{\"school_name\":\"X\"}") << true << "FULL_BACKUP" << 0;
        QTest::newRow("kind not a string") << current("{\"package_kind\":5}") << true << "FULL_BACKUP" << 0;
        QTest::newRow("count not whole") << current("{\"student_count\":7.5}") << true << "FULL_BACKUP" << 0;
        // 3000000000 is above the largest int, 2147483647. Like 7.5 in the row before, it is read
        // as 0, while the rest of the header stays valid.
        QTest::newRow("count beyond int")
            << current("{\"student_count\":3000000000}") << true << "FULL_BACKUP" << 0;
        QTest::newRow("array") << current("[1,2]") << false << "" << 0;
        QTest::newRow("broken JSON") << current("{\"a\":") << false << "" << 0;
        // The length says 7 but 6 bytes follow, so the header is invalid and is not parsed from
        // what is there.
        QTest::newRow("header cut short") << current("{\"a\":1}").chopped(1) << false << "" << 0;
        // All 65537 bytes are present, so the row fails because of the limit of 65536 and not
        // because the file is short.
        QTest::newRow("length above limit")
            << magic + bigEndian(65537) + QByteArray(65537, ' ') << false << "" << 0;
        QTest::newRow("legacy") << QByteArray("QLABK1\0\0", 8) << true << "FULL_BACKUP" << 0;
        QTest::newRow("seven bytes") << QByteArray("QLAVLT2") << false << "" << 0;
        QTest::newRow("other file") << QByteArray("SQLite format 3\0", 16) << false << "" << 0;
    }

    void headerReading() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QFETCH(QString, kind);
        QFETCH(int, count);
        const QString file = path(QStringLiteral("header.bin"));
        QVERIFY(writeFileBytes(file, bytes));
        const VaultHeader header = readBackupHeader(file).value();
        QCOMPARE(header.valid, valid);
        QCOMPARE(header.package_kind, kind);
        QCOMPARE(header.student_count, count);
        // The older layout has no readable header to say whether a password was used, so the
        // reader reports one.
        if (bytes.startsWith("QLABK1")) QVERIFY(header.password_protected);
    }

    void headerLengthLimits() {
        const QByteArray magic("QLAVLT2\0", 8);
        // The JSON around the name takes 18 characters, 16 before it and 2 after, so 65518 letters
        // bring the header to exactly the limit of 65536.
        QByteArray json = "{\"school_name\":\"" + QByteArray(65536 - 18, 'x') + "\"}";
        QCOMPARE(json.size(), 65536);
        const QByteArray tail(44, '\x5a'); // salt, IV and tag, no ciphertext
        const QString file = path(QStringLiteral("limits.qlabackup"));

        QVERIFY(writeFileBytes(file, magic + bigEndian(65536) + json + tail));
        QCOMPARE(readBackupHeader(file).value().school_name.size(), 65536 - 18);
        QCOMPARE(openRefusal(file, QString()),
                 kUnlockFailed); // the header was accepted; authentication failed

        // The sealed part needs 44 bytes even for an empty payload. With 43 the file is refused
        // for its layout, before any key is tried.
        QVERIFY(writeFileBytes(file, magic + bigEndian(65536) + json + tail.chopped(1)));
        QCOMPARE(openRefusal(file, QString()), kBadHeader);

        // The added space keeps the JSON valid and the length truthful, so one byte over the limit
        // is the difference from the first file.
        QVERIFY(writeFileBytes(file, magic + bigEndian(65537) + json + " " + tail));
        QCOMPARE(openRefusal(file, QString()), kBadHeader);
        QVERIFY(!readBackupHeader(file).value().valid);

        // The largest length the field can hold. As a signed number it would be -1, and adding 56
        // in 32 bits would wrap to 55, so it has to be refused before such arithmetic can make it
        // look small.
        QVERIFY(writeFileBytes(file, magic + bigEndian(0xffffffffu) + tail));
        QCOMPARE(openRefusal(file, QString()), kBadHeader);
    }

    void shortAndForeignFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("isVault");
        QTest::newRow("empty") << QByteArray() << kNotAVault << false;
        QTest::newRow("7 bytes") << QByteArray("QLAVLT2") << kNotAVault << false;
        // The two questions differ here: the magic alone makes it a vault file, but opening needs
        // the 4-byte length too, and one byte of it is absent.
        QTest::newRow("11 bytes") << QByteArray("QLAVLT2\0\0\0\0", 11) << kNotAVault << true;
        // At 12 bytes the length can be read, and it is 0, but the 44 bytes after the header are
        // not there. The refusal therefore changes from "not a vault" to "bad header".
        QTest::newRow("current magic, 12 bytes") << QByteArray("QLAVLT2\0\0\0\0\0", 12) << kBadHeader << true;
        // 8 + 4 + 2 + 43 is 57 bytes, while a header of 2 bytes needs at least 58.
        QTest::newRow("current, one byte short of 56 + H")
            << QByteArray("QLAVLT2\0", 8) + bigEndian(2) + "{}" + QByteArray(43, 'z') << kBadHeader << true;
        // The fixed part of the older layout is 52 bytes, so this is one short. It is refused as
        // no vault, although its magic is recognized.
        QTest::newRow("legacy, 51 bytes")
            << QByteArray("QLABK1\0\0", 8) + QByteArray(43, 'z') << kNotAVault << true;
        QTest::newRow("legacy magic without its two zeros")
            << QByteArray("QLABK1\0x", 8) + QByteArray(60, 'z') << kNotAVault << false;
        QTest::newRow("a database file")
            << QByteArray("SQLite format 3\0", 16) + QByteArray(100, '\0') << kNotAVault << false;
    }

    void shortAndForeignFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QFETCH(bool, isVault);
        const QString file = path(QStringLiteral("short.bin"));
        QVERIFY(writeFileBytes(file, bytes));
        QCOMPARE(isEncryptedVaultFile(file).value(), isVault);
        QCOMPARE(openRefusal(file, QStringLiteral("pw")), error);
    }

    // Pipes and devices are neither read nor replaced. A reader that opened a pipe would wait
    // for a writer, or read for ever from one that never ends; a writer that renamed its file
    // over a device (root may, inside /dev) would put a plain file in its place. The readers
    // run in a child process, so a reader that blocks fails the row instead of stalling it.
    void pipesAndDevicesAreNeitherReadNorReplaced_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pipe") << QStringLiteral("pipe");
        QTest::newRow("pipe held open by an endless writer") << QStringLiteral("busy pipe");
        QTest::newRow("link to a pipe") << QStringLiteral("link");
        QTest::newRow("device /dev/null") << QStringLiteral("device");
    }

    void pipesAndDevicesAreNeitherReadNorReplaced() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString fifo = dir.filePath(QStringLiteral("endless.pipe"));
        QString target = fifo;
        if (kind == QLatin1String("device")) {
            target = QStringLiteral("/dev/null");
        } else {
            QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        }
        if (kind == QLatin1String("link")) {
            target = dir.filePath(QStringLiteral("link.qlabackup"));
            QVERIFY(QFile::link(fifo, target));
        }
        // Tells whether the pipe or device is still what it was. The pipe itself is looked at
        // without following links, because a file renamed over it would show up as a plain file
        // here.
        const auto sameKind = [&] {
            QT_STATBUF info;
            if (kind == QLatin1String("device"))
                return QT_STAT("/dev/null", &info) == 0 && S_ISCHR(info.st_mode);
            return QT_LSTAT(QFile::encodeName(fifo).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
        };
        int writer = -1;
        if (kind == QLatin1String("busy pipe")) {
            // Opened for reading and writing so that the open does not need another process at the
            // far end. As long as this descriptor is open, a reader of the pipe gets no end of
            // file and would wait for more.
            writer = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
            QVERIFY(writer >= 0);
            // The length promises 16 bytes of header but 15 follow. A reader that accepted the
            // pipe would wait for the last one, which is never written.
            const QByteArray endless = QByteArray("QLAVLT2\0", 8) + bigEndian(16) + "{\"school_name\":";
            QCOMPARE(::write(writer, endless.constData(), size_t(endless.size())), ssize_t(endless.size()));
        }

        QProcess child;
        // The child is this same program in its --read mode, so the readers run with the same code
        // but can be killed.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--read"), target, dir.filePath(QStringLiteral("spare"))});
        const bool finished = child.waitForFinished(30000);
        // The child is stopped and the pipe closed before anything is checked, because a failed
        // check returns at once and would leave both behind.
        if (!finished) child.kill();
        child.waitForFinished();
        if (writer >= 0) ::close(writer);
        QVERIFY2(finished, "a reader blocked on the file");
        // One argument fills the four places of %1. The encryption line has a sentence of its own,
        // since there the path is the input image and not a vault.
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()),
                 QStringLiteral("vault file: unread, %1\nheader: unread, %1\nopen: no, %1\ndecrypt: no, %1\n"
                                "encrypt: no, Cannot read input snapshot file.\n")
                     .arg(unreadFileText(target)));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("spare"))));
        QVERIFY(sameKind());

        const QString vault = dir.filePath(QStringLiteral("good.qlabackup"));
        const QString image = dir.filePath(QStringLiteral("school.sqlite3"));
        // A proper vault and a proper image as inputs, so the failures below can come only from
        // the target.
        QVERIFY(writeEncryptedVault("image", VaultHeader(), vault, QString()));
        QVERIFY(writeFileBytes(image, "image"));
        QString error;
        QVERIFY(!writeEncryptedVault("x", VaultHeader(), target, QString(), &error));
        QCOMPARE(error, kCannotWrite);
        QVERIFY(sameKind());
        QVERIFY(!encryptFileToVault(image, target, QString(), &error));
        QCOMPARE(error, kCannotWrite);
        QVERIFY(sameKind());
        QVERIFY(!decryptVaultToFile(vault, target, QString(), &error));
        QCOMPARE(error, QStringLiteral("Cannot write decrypted snapshot."));
        QVERIFY(sameKind());
    }

    void missingFile() {
        const QString absent = path(QStringLiteral("absent.qlabackup"));
        // A missing file is reported as unread, not as "not a vault": the question could not be
        // answered.
        QCOMPARE(openRefusal(absent, QString()), unreadFileText(absent));
        QVERIFY(!isEncryptedVaultFile(absent).ok());
    }

    // A file that could not be opened or read is never answered as one that is no vault: each
    // reader fails with the sentence that names it, the system's words left for the log.
    void unreadFileIsNoAnswer_data() { addUnreadableFileRows(); }

    void unreadFileIsNoAnswer() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString good = dir.filePath(QStringLiteral("good.qlabackup"));
        QVERIFY(writeEncryptedVault("payload", VaultHeader(), good, QString()));
        // The unreadable file is made from the bytes of a vault that opens, so a failure says
        // nothing about its content, only about reading it.
        const QString file =
            makeUnreadableFile(dir.path(), QStringLiteral("school.qlabackup"), kind, readFileBytes(good));
        QVERIFY(!file.isEmpty());
        const QString sentence = unreadFileText(file);

        const Fetched<bool> vault = isEncryptedVaultFile(file);
        QVERIFY(!vault.ok());
        QCOMPARE(vault.why(), sentence);
        const Fetched<VaultHeader> header = readBackupHeader(file);
        QVERIFY(!header.ok());
        QCOMPARE(header.why(), sentence);
        QCOMPARE(openRefusal(file, QString()), sentence);
        QString error;
        QVERIFY(!decryptVaultToFile(file, dir.filePath(QStringLiteral("out")), QString(), &error));
        QCOMPARE(error, sentence);
        QVERIFY(!readFileHead(file, 8).ok());

        // The same bytes read are a vault, and a file read that is none stays "no".
        QCOMPARE(isEncryptedVaultFile(good).value(), true);
        QVERIFY(readBackupHeader(good).value().valid);
        const QString foreign = dir.filePath(QStringLiteral("notes.txt"));
        QVERIFY(writeFileBytes(foreign, QByteArray(100, 'n')));
        QCOMPARE(isEncryptedVaultFile(foreign).value(), false);
        QVERIFY(!readBackupHeader(foreign).value().valid);
    }

    void legacyLayoutIsRead() {
        const FormatKeyCost formatCost;
        const QByteArray salt = randomBytes(16);
        const QByteArray payload = randomBytes(3000);
        QByteArray key;
        // The older program used the password as typed, blanks included.
        QVERIFY(pbkdf2Sha256(" Old pass ", salt, 210000, 32, &key));
        const QString file = path(QStringLiteral("legacy.qlabackup"));
        QVERIFY(writeFileBytes(file, legacyVault(key, salt, payload)));

        QVERIFY(isEncryptedVaultFile(file).value());
        const VaultHeader clear = readBackupHeader(file).value();
        QVERIFY(clear.valid);
        QCOMPARE(clear.format, QStringLiteral("QLABK1"));
        QVERIFY(clear.password_protected);

        const Fetched<OpenedVault> opened = openEncryptedVault(file, QStringLiteral(" Old pass "));
        QVERIFY2(opened.ok(), qPrintable(opened.why()));
        QCOMPARE(opened.value().payload, payload);
        const VaultHeader &header = opened.value().header;
        QCOMPARE(header.format, QStringLiteral("QLABK1"));
        QCOMPARE(header.package_kind, QStringLiteral("FULL_BACKUP"));
        QCOMPARE(header.school_name, QString());
        // The trimmed password is another password for this layout, so the reader must not apply
        // the current trimming to older files.
        QCOMPARE(openRefusal(file, QStringLiteral("Old pass")), kLegacyFailed);

        QByteArray bytes = readFileBytes(file);
        // The ciphertext begins at byte 52, so this changes its ninth byte, and the tag no longer
        // fits.
        bytes[60] = char(bytes.at(60) ^ 0x01);
        QVERIFY(writeFileBytes(file, bytes));
        QCOMPARE(openRefusal(file, QStringLiteral(" Old pass ")), kLegacyFailed);
    }

    // Without a password the older layout was keyed to the workstation that wrote it.
    void legacyPasswordlessOpensOnlyOnItsWorkstation() {
        const QByteArray salt = randomBytes(16);
        // Taken while the source is "machine-a"; the vault below is bound to it. The file key is
        // an HMAC under this key over the label and the salt, without PBKDF2.
        const QByteArray machineKey = workstationKey();
        QCOMPARE(machineKey.size(), 32);
        const QString file = path(QStringLiteral("legacy-local.qlabackup"));
        QVERIFY(writeFileBytes(
            file, legacyVault(hmacSha256(machineKey, kLegacyLabel + salt), salt, "local image")));

        // A password of blanks counts as none here and leads to the workstation's key, although
        // blanks around a real legacy password are significant.
        QCOMPARE(openedPayload(file, QStringLiteral("  ")), QByteArray("local image"));

        // The path stays the same and only the identifier changes, which is enough to give another
        // key.
        setWorkstationKeySource(m_dir.filePath(QStringLiteral("machine-a")), "machine-b");
        QCOMPARE(openRefusal(file, QString()), kLegacyFailed);
        setWorkstationKeySource(m_dir.filePath(QStringLiteral("machine-a")), "machine-a");
    }

    // A write that fails part-way reports the failure and leaves the earlier backup as it was.
    void failedWriteKeepsTheExistingFile() {
        const QString file = path(QStringLiteral("nightly.qlabackup"));
        QVERIFY(writeEncryptedVault("yesterday", VaultHeader(), file, QStringLiteral("pw")));
        const QByteArray before = readFileBytes(file);

        // Runs this program as a child under a limit of 65536 bytes, where it writes the large
        // vault over the existing one. Exit code 0 means that the child lived to report the
        // failure, and its message is the writer's own error.
        const LimitedWrite write = writeUnderFileSizeLimit(file, 64 * 1024);
        QVERIFY(write.finished);
        QCOMPARE(write.exitCode, 0);
        QCOMPARE(write.message, kCannotWrite);
        QCOMPARE(readFileBytes(file), before);
        // Looks for anything whose name begins with the target's, so a partly written file left
        // beside it would be found.
        const QStringList leftovers =
            QDir(m_dir.path()).entryList({QStringLiteral("nightly.qlabackup*")}, QDir::Files | QDir::Hidden);
        QCOMPARE(leftovers, QStringList({QStringLiteral("nightly.qlabackup")}));
        QCOMPARE(openedPayload(file, QStringLiteral("pw")), QByteArray("yesterday"));
    }

    void unwritableTargets() {
        const QString folder = path(QStringLiteral("in-the-way.qlabackup"));
        // The folder has something in it, so the check below shows that a refused write neither
        // replaced nor emptied it.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/keep")));
        QString error;
        QVERIFY(!writeEncryptedVault("x", VaultHeader(), folder, QString(), &error));
        QCOMPARE(error, kCannotWrite);
        QVERIFY(QFileInfo(folder + QStringLiteral("/keep")).isDir());

        error.clear();
        // The folders on the way do not exist, and the writer does not create them.
        QVERIFY(!writeEncryptedVault("x", VaultHeader(), path(QStringLiteral("no/such/folder.qlabackup")),
                                     QString(), &error));
        QCOMPARE(error, kCannotWrite);
    }

    void fileConversions() {
        const QString image = path(QStringLiteral("school.sqlite3"));
        const QByteArray content = randomBytes(10000);
        QVERIFY(writeFileBytes(image, content));
        // The time is fixed during the conversion so that created_at can be compared exactly, and
        // released right afterwards so that later tests see the real clock.
        Clock::pin(QDateTime(QDate(2026, 3, 1), QTime(10, 15, 0)));
        const QString vault = path(QStringLiteral("converted.qlabackup"));
        QString error;
        QVERIFY(encryptFileToVault(image, vault, QStringLiteral("pw"), &error));
        Clock::unpin();
        const VaultHeader header = readBackupHeader(vault).value();
        QCOMPARE(header.package_kind, QStringLiteral("FULL_BACKUP"));
        QCOMPARE(header.created_at, QDateTime(QDate(2026, 3, 1), QTime(10, 15, 0)).toString(Qt::ISODate));
        QCOMPARE(header.school_name, QString());

        const QString restored = path(QStringLiteral("restored.sqlite3"));
        // The old file has 50000 bytes and the new content 10000, so writing over it without
        // truncating would leave a tail that the comparison catches.
        QVERIFY(writeFileBytes(restored, QByteArray(50000, 'o'))); // replaced, not merged
        QVERIFY(decryptVaultToFile(vault, restored, QStringLiteral("pw"), &error));
        QCOMPARE(readFileBytes(restored), content);

        QVERIFY(!encryptFileToVault(path(QStringLiteral("absent.sqlite3")), vault, QString(), &error));
        QCOMPARE(error, QStringLiteral("Cannot read input snapshot file."));
        // The wrong password is refused before the target is touched: the file restored earlier
        // keeps its content.
        QVERIFY(!decryptVaultToFile(vault, restored, QStringLiteral("wrong"), &error));
        QCOMPARE(error, kUnlockFailed);
        QCOMPARE(readFileBytes(restored), content);
        const QString folder = path(QStringLiteral("restore-in-the-way"));
        QVERIFY(QDir().mkpath(folder));
        // The password is right this time, so the folder in the way is what stops the write.
        QVERIFY(!decryptVaultToFile(vault, folder, QStringLiteral("pw"), &error));
        QCOMPARE(error, QStringLiteral("Cannot write decrypted snapshot."));
    }
};

// A main of its own is needed because the program has two child modes besides the tests. Both are
// tried before Qt Test sees the arguments, which it would otherwise take for its own options. The
// application object comes first, since the tests ask it for the program's path to start those
// children.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    int exitCode = 0;
    if (runLimitedWriteChild(argc, argv, writeLargeVault, &exitCode)) return exitCode;
    // Four arguments are the program, --read, the path to read and the spare path for output.
    if (argc == 4 && qstrcmp(argv[1], "--read") == 0)
        return runReaders(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    VaultTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vault.moc"
