/*
 * Tests the workstation key file, the setting values encrypted under it, and the DatabaseManager
 * settings that build on both. Each test run gets a fresh temporary folder and a fixed machine
 * identity as its key source, and cleanup resets the source again. Setting the same source a
 * second time stands for a later program run: the cached key is dropped and the file has to be
 * read again. Started with --encrypt and a folder, the program runs no tests but tries one
 * encryption and prints the outcome, which lets a test observe a process with fewer rights.
 */
#include "core/security/MachineKey.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace quellora;
using namespace quellora::test;

namespace {

// Two identities for use with the same key file, to show that a value depends on the machine as
// well as on the file.
const QByteArray kMachineA("machine-a-0001");
const QByteArray kMachineB("machine-b-0002");

// Takes every free file descriptor (under a lowered limit) for as long as it lives, so that
// any open fails with EMFILE, as it does for a busy process, root included.
class DescriptorsUsedUp {
public:
    // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the soft
    // one again without privileges.
    DescriptorsUsedUp() {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        struct rlimit low = m_saved;
        // Caps the limit at 256 to keep the loop short, and never raises one that is already
        // lower.
        low.rlim_cur = std::min<rlim_t>(m_saved.rlim_cur, 256);
        ::setrlimit(RLIMIT_NOFILE, &low);
        const int first = ::open("/", O_RDONLY | O_CLOEXEC);
        // Each duplicate takes the lowest free descriptor until fcntl returns -1 at the limit. If
        // the first open failed, the loop does not run and nothing is recorded.
        for (int fd = first; fd >= 0; fd = ::fcntl(first, F_DUPFD_CLOEXEC, 0))
            m_taken.append(fd);
    }
    // Gives the descriptors back before the old limit, so files can be opened again as soon as the
    // object goes out of scope.
    ~DescriptorsUsedUp() {
        for (int fd : std::as_const(m_taken))
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    // Tries a real open, so that a test can prove the shortage exists and does not pass for want
    // of it. A descriptor obtained after all is closed again.
    bool exhausted() const {
        const int fd = ::open("/", O_RDONLY | O_CLOEXEC);
        // errno is read straight after the open, before another call can change it.
        const bool refused = fd < 0 && errno == EMFILE;
        if (fd >= 0) ::close(fd);
        return refused;
    }

private:
    struct rlimit m_saved {};
    QList<int> m_taken;
};

// Child mode: whether a secret can be encrypted with the key file of folder.
int runEncryption(const QString &folder) {
    setWorkstationKeySource(folder, kMachineA);
    bool ok = false;
    encryptSettingValue(QStringLiteral("secret"), &ok);
    // No line end is written, because the parent compares the whole output with "refused".
    fputs(ok ? "encrypted" : "refused", stdout);
    // Both outcomes exit with 0, so another exit code tells the parent that the child did not get
    // this far.
    return 0;
}

} // namespace

class MachineKeyTest : public QObject {
    Q_OBJECT

private:
    // Owned by the test: made in init and deleted in cleanup, so it is valid only while a test
    // slot runs.
    QTemporaryDir *m_dir = nullptr;
    QString keyFolder() const { return m_dir->path(); }
    QString keyFile() const { return m_dir->filePath(QStringLiteral(".workstation.key")); }

private slots:
    void initTestCase() { setApplicationIdentity(); }

    // Qt Test calls this before each slot, and before each data row too, so no key file carries
    // over from one row to the next.
    void init() {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        setWorkstationKeySource(keyFolder(), kMachineA);
    }

    // Runs after failed tests as well. The source is reset first, so it does not name a folder
    // that is already deleted.
    void cleanup() {
        resetWorkstationKeySource();
        delete m_dir;
        m_dir = nullptr;
    }

    // The lengths give full and partial groups of three bytes, and so Base64 with and without
    // padding.
    void encryptedLayout_data() {
        QTest::addColumn<QString>("plain");
        QTest::newRow("one byte") << "x";
        QTest::newRow("three bytes") << "abc";
        QTest::newRow("four bytes") << "abcd";
        QTest::newRow("ten bytes") << "0123456789";
        QTest::newRow("non-ASCII") << QStringLiteral("Siri ya shule ß€ 🔑");
        // The marker counts only at the start of a value; here it stands at the end, so the text
        // must be encrypted like any other.
        QTest::newRow("dots and the marker inside") << "a.b.c enc:v1:";
    }

    void encryptedLayout() {
        QFETCH(QString, plain);
        const QString first = encryptSettingValue(plain);
        const QString second = encryptSettingValue(plain);
        // Counts UTF-8 bytes, because those are encrypted; the non-ASCII row has more bytes than
        // characters.
        const int n = int(plain.toUtf8().size());
        // 49 is 7 for the marker, 16 for the IV, 24 for the tag and 2 dots. Ten bytes add 4 groups
        // of 4 characters, which makes 65.
        QCOMPARE(first.size(), 49 + 4 * int(std::ceil(n / 3.0)));
        // A fresh IV for each call makes equal secrets look different in storage.
        QVERIFY(first != second);

        // 12 IV bytes fill 16 Base64 characters exactly, while 16 tag bytes give 22 characters and
        // two padding signs. Base64 has no dot, so the dots separate the pieces without doubt.
        const QRegularExpression layout(
            QStringLiteral("^enc:v1:([A-Za-z0-9+/]{16})\\.([A-Za-z0-9+/]{22}==)\\.([A-Za-z0-9+/]*=*)$"));
        const QRegularExpressionMatch match = layout.match(first);
        QVERIFY2(match.hasMatch(), qPrintable(first));
        QCOMPARE(QByteArray::fromBase64(match.captured(3).toLatin1()).size(), n);
        QCOMPARE(decryptSettingValue(first), plain);
        QCOMPARE(decryptSettingValue(second), plain);
    }

    void passThroughValues() {
        bool ok = false;
        // An empty value is a success and stays empty, so callers must look at ok and not at the
        // text to notice a failure.
        QCOMPARE(encryptSettingValue(QString(), &ok), QString());
        QVERIFY(ok);
        // Qt's SQL classes bind a null QString as NULL, so the result must be empty but not null.
        QVERIFY(!encryptSettingValue(QString()).isNull()); // storable in a NOT NULL column
        const QString already = encryptSettingValue(QStringLiteral("secret"));
        // A value that already carries the marker is returned as it is, so encrypting twice does
        // not wrap it twice.
        QCOMPARE(encryptSettingValue(already, &ok), already);
        QVERIFY(ok);
        QCOMPARE(decryptSettingValue(QString()), QString());
        // Text without the marker is returned unchanged and not treated as damaged.
        QCOMPARE(decryptSettingValue(QStringLiteral("stored in the clear")),
                 QStringLiteral("stored in the clear"));
        // The marker is case-sensitive: this is a plain value that happens to look similar.
        QCOMPARE(decryptSettingValue(QStringLiteral("ENC:v1:abc")), QStringLiteral("ENC:v1:abc"));
    }

    // An empty replacement changes the character at position; the named ones rework a whole piece
    // and ignore position, hence the -1.
    void alteredValuesReadEmpty_data() {
        QTest::addColumn<int>("piece"); // 0 IV, 1 tag, 2 ciphertext
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("replacement");
        QTest::newRow("IV character") << 0 << 3 << "";
        QTest::newRow("tag character") << 1 << 5 << "";
        QTest::newRow("ciphertext character") << 2 << 0 << "";
        QTest::newRow("ciphertext last data character") << 2 << 14 << "";
        QTest::newRow("IV one character short") << 0 << -1 << "drop";
        QTest::newRow("tag one character short") << 1 << -1 << "drop";
        QTest::newRow("ciphertext piece emptied") << 2 << -1 << "empty";
        QTest::newRow("only two pieces") << 2 << -1 << "merge";
        QTest::newRow("four pieces") << 2 << -1 << "extra";
    }

    void alteredValuesReadEmpty() {
        QFETCH(int, piece);
        QFETCH(int, position);
        QFETCH(QString, replacement);
        const QString stored = encryptSettingValue(QStringLiteral("mpesa-api-secret"));
        // Skips the 7 characters of "enc:v1:", leaving IV, tag and ciphertext.
        QStringList pieces = stored.mid(7).split(QLatin1Char('.'));
        QCOMPARE(pieces.size(), 3);
        if (replacement == QLatin1String("drop")) {
            pieces[piece].remove(0, 1);
        } else if (replacement == QLatin1String("empty")) {
            pieces[piece].clear();
        } else if (replacement == QLatin1String("merge")) {
            // Joins tag and ciphertext, so that only one dot is left.
            pieces = {pieces[0], pieces[1] + pieces[2]};
        } else if (replacement == QLatin1String("extra")) {
            pieces << QStringLiteral("AAAA");
        } else {
            // Swaps in 'A', or 'B' where an 'A' stood, so the character really changes and remains
            // valid Base64.
            const QChar old = pieces[piece].at(position);
            pieces[piece][position] = old == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        }
        const QString altered = QStringLiteral("enc:v1:") + pieces.join(QLatin1Char('.'));
        QVERIFY(altered != stored);
        // Damage gives an empty string, neither garbled text nor the stored form.
        QCOMPARE(decryptSettingValue(altered), QString());
    }

    void keyFileIsMadeOwnerOnly() {
        // Neither folder level exists yet, so asking for the key must create both.
        const QString folder = m_dir->filePath(QStringLiteral("data/Quellora"));
        setWorkstationKeySource(folder, kMachineA);
        // The key is 32 bytes, while the file holds 64 hex digits as text.
        QCOMPARE(workstationKey().size(), 32);
        const QString path = folder + QStringLiteral("/.workstation.key");
        const QByteArray content = readFileBytes(path);
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$"))
                     .match(QString::fromLatin1(content))
                     .hasMatch(),
                 content.constData());
        // An octal literal: read and write for the owner, nothing for group and others.
        QCOMPARE(fileMode(path), 0600);
        QCOMPARE(fileMode(folder), 0700);
        // Nothing else is left beside it.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({QStringLiteral(".workstation.key")}));
    }

    // Without a test seam the key file lies in the default database folder.
    void defaultFolderIsTheDatabaseFolder() {
        QTemporaryDir data;
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        // Points the data folder at a temporary one, so the test leaves the user's real key file
        // alone. The source set by init must then be reset, or it would still win.
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        resetWorkstationKeySource();
        const QByteArray key = workstationKey();
        const QString expected =
            DatabaseManager::defaultDatabaseFolder() + QStringLiteral("/.workstation.key");
        // Worked out now but checked only after the variable is restored: a failing QVERIFY
        // returns at once and would leave the changed environment to later tests.
        const bool inData = expected.startsWith(data.path());
        qputenv("XDG_DATA_HOME", saved);
        QCOMPARE(key.size(), 32);
        QVERIFY(inData);
        QVERIFY(QFile::exists(expected));
    }

    void validKeyFileIsKept_data() {
        QTest::addColumn<QByteArray>("suffix");
        QTest::newRow("no line end") << QByteArray();
        QTest::newRow("trailing newline") << QByteArray("\n");
        QTest::newRow("blanks around") << QByteArray("  \r\n");
    }

    void validKeyFileIsKept() {
        QFETCH(QByteArray, suffix);
        // 64 valid digits followed by white space, which must be tolerated when the file is read.
        const QByteArray content = QByteArray(64, 'a') + suffix;
        QVERIFY(writeFileBytes(keyFile(), content));
        // Mode 0640 differs from the 0600 of a newly made file, so a file that was replaced or had
        // its mode reset would be noticed below.
        QVERIFY(QFile::setPermissions(keyFile(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        const QString stored = encryptSettingValue(QStringLiteral("token"));

        // A later run (cache cleared) reads the same file and the same value.
        setWorkstationKeySource(keyFolder(), kMachineA);
        QCOMPARE(decryptSettingValue(stored), QStringLiteral("token"));
        // The comparison includes the suffix, so the file must not be rewritten in a tidier form
        // either.
        QCOMPARE(readFileBytes(keyFile()), content);
        QCOMPARE(fileMode(keyFile()), 0640);
    }

    // 62 and 66 digits are whole bytes, 31 and 33 of them, so the length itself has to be checked
    // and not only the digits.
    void damagedKeyFileIsMovedAside_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("62 digits") << QByteArray(62, 'b');
        QTest::newRow("66 digits") << QByteArray(66, 'b');
        QTest::newRow("not hexadecimal") << QByteArray("this is not a key");
        QTest::newRow("empty") << QByteArray();
    }

    void damagedKeyFileIsMovedAside() {
        QFETCH(QByteArray, content);
        // Also creates the key file, which the remove below relies on.
        const QString before = encryptSettingValue(QStringLiteral("gateway-password"));
        // Occupies the first name for damaged files, so the next one must go to ".bad.2" and must
        // not overwrite it.
        QVERIFY(writeFileBytes(m_dir->filePath(QStringLiteral(".workstation.key.bad")), "older damage"));
        QVERIFY(QFile::remove(keyFile()));
        QVERIFY(writeFileBytes(keyFile(), content));

        // Without this the cached key would be used and the damaged file never read.
        setWorkstationKeySource(keyFolder(), kMachineA);
        QCOMPARE(workstationKey().size(), 32);
        QCOMPARE(readFileBytes(m_dir->filePath(QStringLiteral(".workstation.key.bad"))),
                 QByteArray("older damage"));
        QCOMPARE(readFileBytes(m_dir->filePath(QStringLiteral(".workstation.key.bad.2"))), content);
        // A new key file has taken the place of the damaged one.
        QCOMPARE(readFileBytes(keyFile()).size(), 64);
        // Values made under the lost key are gone; new ones work.
        QCOMPARE(decryptSettingValue(before), QString());
        QCOMPARE(decryptSettingValue(encryptSettingValue(QStringLiteral("new"))), QStringLiteral("new"));
    }

    // A key file that exists but cannot be opened just now is no evidence of damage: moving it
    // aside would orphan every secret made under it. Encryption fails instead, the file is
    // left alone, and the next try once it can be opened finds the same key.
    void keyFileThatCannotBeOpenedIsLeftAlone_data() {
        QTest::addColumn<QString>("cause");
        QTest::newRow("descriptors used up") << QStringLiteral("descriptors");
        QTest::newRow("read permission withheld") << QStringLiteral("permission");
    }

    void keyFileThatCannotBeOpenedIsLeftAlone() {
        QFETCH(QString, cause);
        const QString stored = encryptSettingValue(QStringLiteral("mpesa-passkey"));
        const QByteArray content = readFileBytes(keyFile());
        QCOMPARE(content.size(), 64);
        setWorkstationKeySource(keyFolder(), kMachineA); // a later run: nothing cached

        if (cause == QLatin1String("descriptors")) {
            bool exhausted = false;
            // Starts as true, so the check fails if encryption forgets to report the refusal.
            bool ok = true;
            QString result;
            {
                // Lives only for this block. The checks come after it, when descriptors are free
                // again for reading files and reporting.
                DescriptorsUsedUp used;
                exhausted = used.exhausted();
                result = encryptSettingValue(QStringLiteral("new secret"), &ok);
            }
            QVERIFY(exhausted);
            QVERIFY(!ok);
            QVERIFY(result.isNull());
        } else {
            // Root reads a file whatever its mode; without the capabilities that let it, it
            // is held to the owner's bits like anyone else.
            QVERIFY(QFile::setPermissions(keyFile(), {}));
            // The child is this same program; main sees --encrypt and calls runEncryption. A
            // separate process is needed because setpriv can only give up rights for a program it
            // starts.
            QStringList command = {QCoreApplication::applicationFilePath(), QStringLiteral("--encrypt"),
                                   keyFolder()};
            // Capabilities missing from the bounding set are not regained when the program starts,
            // so even a child run as root is refused by the file's mode.
            if (::geteuid() == 0)
                command = QStringList{QStringLiteral("setpriv"),
                                      QStringLiteral("--bounding-set=-dac_override,-dac_read_search")} +
                          command;
            QProcess child;
            child.start(command.first(), command.mid(1));
            // Also false when the command cannot be started, for instance where setpriv is not
            // installed.
            QVERIFY(child.waitForFinished(60000));
            // Restored before the child's result is checked, because the parent reads the file
            // itself further down.
            QVERIFY(QFile::setPermissions(keyFile(), QFile::ReadOwner | QFile::WriteOwner));
            QCOMPARE(child.exitCode(), 0);
            QCOMPARE(child.readAllStandardOutput(), QByteArray("refused"));
        }
        QCOMPARE(readFileBytes(keyFile()), content);
        // A copy moved aside or a temporary file left behind would show up as a second entry.
        QCOMPARE(QDir(keyFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({QStringLiteral(".workstation.key")}));
        // The value made at the start still opens, so the refused attempt did not replace the key.
        QCOMPARE(decryptSettingValue(stored), QStringLiteral("mpesa-passkey"));
    }

    void folderInPlaceOfTheKeyFile() {
        // The folder is not empty, so it can be neither read as a key nor removed by a plain
        // rmdir; it has to be renamed with its content.
        QVERIFY(QDir().mkpath(keyFile() + QStringLiteral("/inside")));
        QCOMPARE(workstationKey().size(), 32);
        QVERIFY(QFileInfo(m_dir->filePath(QStringLiteral(".workstation.key.bad/inside"))).isDir());
        QCOMPARE(readFileBytes(keyFile()).size(), 64);
    }

    // No key file can be made (its folder cannot exist): nothing is encrypted with a key that
    // would die with the process, and no secret comes back in the clear for storage.
    void noKeyFileNoEncryption() {
        // A regular file in the middle of the path stops folder creation even for root, which a
        // read-only folder would not.
        const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
        QVERIFY(writeFileBytes(blocker, "a file, not a folder"));
        setWorkstationKeySource(blocker + QStringLiteral("/Quellora"), kMachineA);
        QVERIFY(workstationKey().isEmpty());
        bool ok = true;
        const QString result = encryptSettingValue(QStringLiteral("smtp-password"), &ok);
        QVERIFY(!ok);
        QVERIFY(result.isNull());
        // The value has the right layout, so it reaches the point where the key is missing.
        QCOMPARE(decryptSettingValue(QStringLiteral("enc:v1:AAAAAAAAAAAAAAAA.AAAAAAAAAAAAAAAAAAAAAA==.AAAA")),
                 QString());
    }

    void anotherMachineReadsEmpty() {
        const QString stored = encryptSettingValue(QStringLiteral("lan-pairing"));
        // Same key file, other identity: a copied key file alone does not open the value.
        setWorkstationKeySource(keyFolder(), kMachineB);
        QCOMPARE(decryptSettingValue(stored), QString());

        QTemporaryDir otherInstall;
        // Same identity, other key file: the identity alone does not open it either.
        setWorkstationKeySource(otherInstall.path(), kMachineA);
        QCOMPARE(decryptSettingValue(stored), QString());

        setWorkstationKeySource(keyFolder(), kMachineA);
        // With both back in place the value opens, so the failed reads did no harm to the key
        // file.
        QCOMPARE(decryptSettingValue(stored), QStringLiteral("lan-pairing"));
    }

    void machineIdentityFallbacks() {
        // A machine id takes precedence over the host name, which serves only when the id is
        // empty.
        QCOMPARE(machineIdentityFrom("abc123", QStringLiteral("host")), QByteArray("abc123"));
        QCOMPARE(machineIdentityFrom(QByteArray(), QStringLiteral("shule-pc")), QByteArray("shule-pc"));
        const QByteArray fixed = machineIdentityFrom(QByteArray(), QString());
        QCOMPARE(fixed.size(), 23);
        // With neither id nor host name the result must repeat, or values would become unreadable
        // on the next run.
        QCOMPARE(machineIdentityFrom(QByteArray(), QString()), fixed);

        // The fixed identity gives the same key on every run with the same key file.
        setWorkstationKeySource(keyFolder(), fixed);
        const QByteArray key = workstationKey();
        setWorkstationKeySource(keyFolder(), fixed);
        QCOMPARE(workstationKey(), key);
    }

    void secretSettings() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        QString error;
        QVERIFY(
            dbm->setSecretSetting(QStringLiteral("sms_api_key"), QStringLiteral("AT-live-123456"), &error));
        // getSetting returns the stored text as it is, while getSecretSetting decrypts it.
        // Comparing both shows what really lies in the table.
        const QString stored = dbm->getSetting(QStringLiteral("sms_api_key")).value();
        QVERIFY(stored.startsWith(QStringLiteral("enc:v1:")));
        QCOMPARE(dbm->getSecretSetting(QStringLiteral("sms_api_key")).value(),
                 QStringLiteral("AT-live-123456"));
        QCOMPARE(dbm->getSecretSetting(QStringLiteral("missing"), QStringLiteral("dflt")).value(),
                 QStringLiteral("dflt"));

        // With no usable key the save is refused and the earlier value stays as it was.
        const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
        QVERIFY(writeFileBytes(blocker, "x"));
        // Switching the source drops the key that the earlier save used, so the next save has to
        // fail.
        setWorkstationKeySource(blocker + QStringLiteral("/sub"), kMachineA);
        QVERIFY(!dbm->setSecretSetting(QStringLiteral("sms_api_key"), QStringLiteral("AT-live-NEW"), &error));
        QCOMPARE(error, QStringLiteral(
                            "The secret could not be encrypted on this workstation, so it was not saved."));
        // The raw text is compared, since without a key the value could not be decrypted here.
        QCOMPARE(dbm->getSetting(QStringLiteral("sms_api_key")).value(), stored);
        // A name with no earlier value, and no error pointer, which the call must also accept.
        QVERIFY(!dbm->setSecretSetting(QStringLiteral("smtp_password"), QStringLiteral("plain-text-leak")));
        // Searches the values of the whole table, so plain text saved under any name would be
        // found.
        QCOMPARE(scalar(scratch.db(), QStringLiteral("SELECT COUNT(*) FROM school_settings WHERE value LIKE "
                                                     "'%AT-live-NEW%' OR value LIKE '%plain-text-leak%'"))
                     .toInt(),
                 0);
    }

    void defaultStaffPasswordIsASecret() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        // Nothing is stored yet, so the built-in default is returned.
        QCOMPARE(dbm->defaultStaffPassword().value(), QStringLiteral("plimbow804"));
        QVERIFY(
            dbm->setSecretSetting(QStringLiteral("default_staff_password"), QStringLiteral("shuleni2026")));
        QVERIFY(dbm->getSetting(QStringLiteral("default_staff_password"))
                    .value()
                    .startsWith(QStringLiteral("enc:v1:")));
        QCOMPARE(dbm->defaultStaffPassword().value(), QStringLiteral("shuleni2026"));
        // On another workstation the stored value cannot be read; new logins get the default,
        // never an empty password.
        setWorkstationKeySource(keyFolder(), kMachineB);
        // The stored row is still there but decrypts to an empty string, which must count as not
        // set.
        QCOMPARE(dbm->defaultStaffPassword().value(), QStringLiteral("plimbow804"));
    }
};

// Written out instead of a QTest main macro, because the child mode has to be handled before Qt
// Test sees the arguments; it would reject --encrypt as unknown. The application object comes
// first, as applicationFilePath needs it.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--encrypt") == 0)
        return runEncryption(QString::fromLocal8Bit(argv[2]));
    MachineKeyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_machine_key.moc"
