#include "core/accounts/AccountSettings.h"
#include "core/accounts/UserStore.h"
#include "core/database/DatabaseManager.h"
#include "core/security/AccessPolicy.h"
#include "core/security/MachineKey.h"
#include "services/exams/ExamAnalyzerEngine.h"
#include "support/AuditChain.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"
#include "support/UnreadableColumn.h"
#include "support/WriteObstacle.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <utility>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

ExamAnalyzerEngine *engine() {
    return ExamAnalyzerEngine::instance();
}

const QString kBullets = u"••••••••"_s;
const QString kSchoolKey = u"sk-school-0123456789abcd"_s; // 24 characters
const QString kPersonalKey = u"pk-own-12345"_s;           // 12 characters

UserRecord user(const QString &username, const QString &role, const QString &fullName = QString()) {
    UserRecord u;
    u.id = username.isEmpty() ? 0 : 1;
    u.username = username;
    u.role = role;
    u.fullName = fullName;
    return u;
}

// Signs the user in as the school's accounts hold them: a head's save asks the file.
void signIn(const UserRecord &u) {
    DatabaseManager::instance()->setCurrentUser(onTheAccounts(u));
}

// A stored row, written as the program would; "<none>" leaves the row out.
void store(const QString &key, const QString &value, bool secret = false) {
    if (value == "<none>"_L1) return;
    QVERIFY(DatabaseManager::instance()->setSetting(key, secret ? encryptSettingValue(value) : value));
}

// The id of the account of that username; 0 when there is none.
int accountId(const QString &username) {
    return scalar(DatabaseManager::instance()->database(),
                  u"SELECT id FROM users WHERE username = '%1'"_s.arg(username))
        .toInt();
}

// The settings key of an account's personal setting, as the program files it.
QString personal(AccountSetting setting, const QString &username) {
    return accountSettingKey(setting, accountId(username));
}

// Each "{name}" of the text in place of that account's id.
QString withIds(QString text) {
    for (const QString &name : {u"mary.w"_s, u"admin"_s})
        text.replace(u'{' + name + u'}', QString::number(accountId(name)));
    return text;
}

// The AI settings and their audit entries: what "nothing changed" is compared by.
QStringList aiRows(const QSqlDatabase &db) {
    return queryRows(db, u"SELECT key, value FROM school_settings WHERE key LIKE 'ai\\_%' ESCAPE '\\' "
                         "ORDER BY key"_s) +
           queryRows(db, u"SELECT action, details, actor FROM audit_logs ORDER BY id"_s);
}

using Save = std::function<bool(QString *)>;

} // namespace

Q_DECLARE_METATYPE(Save)

class AiKeysTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_keys;
    std::unique_ptr<ScratchDatabase> m_scratch;

    void useKeyFolder(const QString &name) {
        setWorkstationKeySource(m_keys.filePath(name), QByteArrayLiteral("machine-a"));
    }

private slots:
    void initTestCase() {
        setApplicationIdentity();
        QVERIFY(m_keys.isValid());
    }

    void init() {
        useKeyFolder(u"keys"_s);
        // A held write lock shows as a refusal within a test's patience.
        DatabaseManager::setBusyTimeout(100);
        m_scratch = std::make_unique<ScratchDatabase>();
        QVERIFY(m_scratch->ok());
        signIn(user(u"principal"_s, u"Principal"_s));
        // The accounts personal keys are kept for.
        for (const auto &[name, role] :
             {std::pair{u"mary.w"_s, u"Teacher"_s}, std::pair{u"john.k"_s, u"Teacher"_s},
              std::pair{u"admin"_s, u"Principal"_s}})
            QVERIFY(onTheAccounts(user(name, role)).id > 0);
    }

    void cleanup() {
        m_scratch.reset();
        DatabaseManager::setBusyTimeout(5000);
        resetWorkstationKeySource();
        signIn(UserRecord());
    }

    void nothingStoredMeansTheBuiltInGenerator() {
        signIn(UserRecord());
        AiProviderProfile expected;
        expected.universalProvider = u"Google Gemini"_s;
        expected.universalModel = u"gemini-2.5-flash"_s;
        expected.teachersAllowedUniversal = true;
        expected.username = u"admin"_s;
        expected.personalProvider = u"Google Gemini"_s;
        expected.personalModel = u"gemini-2.5-pro"_s;
        expected.preferPersonal = false;
        expected.keySource = u"BUILTIN_CURRICULUM_AI"_s;
        expected.activeProvider = u"Built-in Curriculum Question Generator"_s;
        expected.activeModel = u"curriculum-question-bank"_s;
        expected.maskedKey = u"LUGKPSY-GPHOL"_s;
        QCOMPARE(engine()->resolveAiProvider().value(), expected);

        // A stored empty provider or model stays empty.
        store(u"ai_universal_provider"_s, u""_s);
        store(personal(AccountSetting::AiModel, u"admin"_s), u""_s);
        const AiProviderProfile stored = engine()->resolveAiProvider().value();
        QCOMPARE(stored.universalProvider, QString());
        QCOMPARE(stored.personalModel, QString());
    }

    // A setting of the profile that could not be read fails the profile, never its default in
    // its place: a school that stopped sharing its key would share it again with every teacher,
    // and a paper would be written by a service nobody chose. No paper is made, nothing logged.
    void unreadSettingsFailTheProfile_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("sharing switch") << u"ai_allow_teachers_universal"_s;
        QTest::newRow("school key") << u"ai_universal_api_key"_s;
        QTest::newRow("own preference") << u"{mary.w}"_s;
    }
    void unreadSettingsFailTheProfile() {
        QFETCH(QString, key);
        if (key == u"{mary.w}"_s) key = personal(AccountSetting::AiPrefersPersonal, u"mary.w"_s);
        store(u"ai_universal_api_key"_s, kSchoolKey, true);
        store(u"ai_allow_teachers_universal"_s, u"0"_s);
        store(personal(AccountSetting::AiPrefersPersonal, u"mary.w"_s), u"0"_s);
        store(u"school_name"_s, u"Baraka Hill School"_s);
        signIn(user(u"mary.w"_s, u"Teacher"_s, u"Mary W"_s));
        QCOMPARE(engine()->resolveAiProvider().value().keySource, u"BUILTIN_CURRICULUM_AI"_s);
        const QStringList before = aiRows(m_scratch->db());
        UnreadableColumn setting(m_scratch->db(), u"school_settings"_s, u"value"_s, u"key = '%1'"_s.arg(key));
        QVERIFY(setting.ok());
        const Fetched<AiProviderProfile> profile = engine()->resolveAiProvider();
        QVERIFY(!profile.ok());
        const Fetched<ExamPaper> paper = engine()->generateExamPaper(u"Grade 7 (JSS)"_s, u"Mathematics"_s,
                                                                     QString(), QString(), 4, QString());
        QVERIFY(setting.putBack());
        QVERIFY(!paper.ok());
        QCOMPARE(paper.why(),
                 u"The AI settings could not be read from the school's settings, so no paper was "
                 "generated. Please try again."_s);
        QCOMPARE(aiRows(m_scratch->db()), before);
    }

    void keyChoice_data() {
        QTest::addColumn<QString>("prefer");
        QTest::addColumn<QString>("shared");
        QTest::addColumn<QString>("schoolKey");
        QTest::addColumn<QString>("personalKey");
        QTest::addColumn<QString>("source");
        const QString none = u"<none>"_s;
        const QString personal = u"PERSONAL_TEACHER_KEY"_s, school = u"UNIVERSAL_SCHOOL_KEY"_s,
                      builtin = u"BUILTIN_CURRICULUM_AI"_s;
        QTest::newRow("shared school key beats a personal one")
            << u"0"_s << u"1"_s << kSchoolKey << kPersonalKey << school;
        QTest::newRow("preferred personal key beats it")
            << u"1"_s << u"1"_s << kSchoolKey << kPersonalKey << personal;
        QTest::newRow("sharing on by default") << none << none << kSchoolKey << none << school;
        QTest::newRow("school key not shared, no personal key")
            << u"0"_s << u"0"_s << kSchoolKey << none << builtin;
        QTest::newRow("school key not shared, personal key")
            << u"0"_s << u"0"_s << kSchoolKey << kPersonalKey << personal;
        QTest::newRow("no school key, personal key") << u"0"_s << u"1"_s << none << kPersonalKey << personal;
        QTest::newRow("preferred but blank personal key")
            << u"1"_s << u"1"_s << kSchoolKey << u"   "_s << school;
        QTest::newRow("preferred but empty personal key, not shared")
            << u"1"_s << u"0"_s << kSchoolKey << u""_s << builtin;
        QTest::newRow("blank school key") << u"0"_s << u"1"_s << u" \t"_s << kPersonalKey << personal;
        QTest::newRow("flags on only as \"1\"")
            << u"true"_s << u"yes"_s << kSchoolKey << kPersonalKey << personal;
        QTest::newRow("no keys at all") << u"1"_s << u"1"_s << u""_s << none << builtin;
    }

    // The choice does not look at roles: a principal meets the sharing switch like a teacher.
    void keyChoice() {
        QFETCH(QString, prefer);
        QFETCH(QString, shared);
        QFETCH(QString, schoolKey);
        QFETCH(QString, personalKey);
        QFETCH(QString, source);
        store(u"ai_universal_provider"_s, u"OpenAI"_s);
        store(u"ai_universal_model"_s, u"gpt-4o-mini"_s);
        store(u"ai_universal_api_key"_s, schoolKey, true);
        store(u"ai_allow_teachers_universal"_s, shared);
        store(personal(AccountSetting::AiProvider, u"mary.w"_s), u"Anthropic"_s);
        store(personal(AccountSetting::AiModel, u"mary.w"_s), u"claude-3-5-sonnet-latest"_s);
        store(personal(AccountSetting::AiKey, u"mary.w"_s), personalKey, true);
        store(personal(AccountSetting::AiPrefersPersonal, u"mary.w"_s), prefer);

        const AiProviderProfile profile = engine()->resolveAiProvider(u"mary.w"_s).value();
        QCOMPARE(profile.keySource, source);
        QCOMPARE(profile.username, u"mary.w"_s);
        if (source == "PERSONAL_TEACHER_KEY"_L1) {
            QCOMPARE(profile.activeProvider, u"Anthropic"_s);
            QCOMPARE(profile.activeModel, u"claude-3-5-sonnet-latest"_s);
            QCOMPARE(profile.maskedKey, kBullets);
        } else if (source == "UNIVERSAL_SCHOOL_KEY"_L1) {
            QCOMPARE(profile.activeProvider, u"OpenAI"_s);
            QCOMPARE(profile.activeModel, u"gpt-4o-mini"_s);
            QCOMPARE(profile.maskedKey, u"sk-sch"_s + kBullets + u"abcd"_s);
        } else {
            QCOMPARE(profile.activeProvider, u"Built-in Curriculum Question Generator"_s);
            QCOMPARE(profile.maskedKey, u"LUGKPSY-GPHOL"_s);
        }
    }

    // A key saved for a name typed with capitals and blanks is the account's of that name: a head
    // finds it under the name in any form, and its owner when signed in with no name given.
    void accountNamesAreNormalised_data() {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("signedIn");
        QTest::newRow("lower case") << u"mary.w"_s << u"principal"_s;
        QTest::newRow("upper case with blanks") << u"  MARY.W "_s << u"principal"_s;
        QTest::newRow("the signed-in owner") << u""_s << u"mary.w"_s;
    }

    void accountNamesAreNormalised() {
        QFETCH(QString, asked);
        QFETCH(QString, signedIn);
        QString error;
        QVERIFY2(engine()->savePersonalAiSettings(u"  Mary.W "_s, u"OpenAI"_s, kPersonalKey, u"gpt-4o"_s,
                                                  true, &error),
                 qPrintable(error));
        signIn(user(signedIn, signedIn == "principal"_L1 ? u"Principal"_s : u"Teacher"_s));
        const AiProviderProfile profile = engine()->resolveAiProvider(asked).value();
        QCOMPARE(profile.username, u"mary.w"_s);
        QCOMPARE(profile.personalApiKey, kPersonalKey);
        QCOMPARE(profile.keySource, u"PERSONAL_TEACHER_KEY"_s);
    }

    // Keys encrypted under another workstation's key file read as none.
    void keysFromAnotherKeyFileReadAsNone() {
        QVERIFY(engine()->saveSchoolAiSettings(u"OpenAI"_s, kSchoolKey, u"gpt-4o"_s, true));
        QVERIFY(
            engine()->savePersonalAiSettings(u"principal"_s, u"OpenAI"_s, kPersonalKey, u"gpt-4o"_s, true));
        QCOMPARE(engine()->resolveAiProvider().value().keySource, u"PERSONAL_TEACHER_KEY"_s);

        useKeyFolder(u"another-workstation"_s);
        const AiProviderProfile profile = engine()->resolveAiProvider().value();
        QCOMPARE(profile.universalApiKey, QString());
        QCOMPARE(profile.personalApiKey, QString());
        QCOMPARE(profile.keySource, u"BUILTIN_CURRICULUM_AI"_s);
    }

    void masks_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("mask");
        QTest::newRow("empty") << u""_s << u"(Not Configured)"_s;
        QTest::newRow("blanks") << u"  \t"_s << u"(Not Configured)"_s;
        QTest::newRow("8 characters") << u"abcd1234"_s << kBullets;
        QTest::newRow("9 characters") << u"abcdef789"_s << kBullets;
        QTest::newRow("19 characters") << u"sk-abcdefghijklmnop"_s << kBullets;
        QTest::newRow("20 characters") << u"sk-abcdefghijklmnopq"_s << u"sk-abc"_s + kBullets + u"nopq"_s;
        QTest::newRow("40 characters, blanks around")
            << u" AIzaSyA-0123456789abcdefghijklmnopqrstuv "_s << u"AIzaSy"_s + kBullets + u"stuv"_s;
    }

    void masks() {
        QFETCH(QString, key);
        QFETCH(QString, mask);
        QCOMPARE(ExamAnalyzerEngine::maskApiKey(key), mask);
    }

    // Each save stores trimmed texts and an encrypted key, and names what it stored in its audit
    // entry with the texts as they were given.
    void savesStoreEncryptedKeysAndTheirEntry_data() {
        QTest::addColumn<Save>("save");
        QTest::addColumn<QStringList>("rows"); // "<key:...>" stands for an encrypted key
        QTest::addColumn<QString>("entry");
        QTest::newRow("school, shared off")
            << Save([](QString *error) {
                   return engine()->saveSchoolAiSettings(u" OpenAI "_s, u"  sk-live-school  "_s,
                                                         u" gpt-4o "_s, false, error);
               })
            << QStringList{u"ai_allow_teachers_universal|0"_s, u"ai_universal_api_key|<key:sk-live-school>"_s,
                           u"ai_universal_model|gpt-4o"_s, u"ai_universal_provider|OpenAI"_s}
            << u"AI_CONFIG|Updated School AI Settings ( OpenAI  /  gpt-4o , Teachers Allowed: NO)|principal"_s;
        QTest::newRow("school, shared, no key")
            << Save([](QString *error) {
                   return engine()->saveSchoolAiSettings(u"Ollama"_s, u"  "_s, u"llama3.1"_s, true, error);
               })
            << QStringList{u"ai_allow_teachers_universal|1"_s, u"ai_universal_api_key|"_s,
                           u"ai_universal_model|llama3.1"_s, u"ai_universal_provider|Ollama"_s}
            << u"AI_CONFIG|Updated School AI Settings (Ollama / llama3.1, Teachers Allowed: YES)|principal"_s;
        QTest::newRow("personal, named account")
            << Save([](QString *error) {
                   return engine()->savePersonalAiSettings(u" Mary.W "_s, u"Anthropic "_s, u"pk-mary"_s,
                                                           u"claude-3-5-sonnet-latest"_s, true, error);
               })
            << QStringList{u"ai_account_key_{mary.w}|<key:pk-mary>"_s,
                           u"ai_account_model_{mary.w}|claude-3-5-sonnet-latest"_s,
                           u"ai_account_prefer_personal_{mary.w}|1"_s,
                           u"ai_account_provider_{mary.w}|Anthropic"_s}
            << u"AI_TEACHER_KEY|Updated Personal AI Settings for mary.w (Anthropic  / "
               "claude-3-5-sonnet-latest)|principal"_s;
        QTest::newRow("personal, empty account name is admin's")
            << Save([](QString *error) {
                   return engine()->savePersonalAiSettings(u""_s, u"Google Gemini"_s, u"pk-admin"_s,
                                                           u"gemini-2.5-pro"_s, false, error);
               })
            << QStringList{u"ai_account_key_{admin}|<key:pk-admin>"_s,
                           u"ai_account_model_{admin}|gemini-2.5-pro"_s,
                           u"ai_account_prefer_personal_{admin}|0"_s,
                           u"ai_account_provider_{admin}|Google Gemini"_s}
            << u"AI_TEACHER_KEY|Updated Personal AI Settings for admin (Google Gemini / gemini-2.5-pro)|principal"_s;
    }

    void savesStoreEncryptedKeysAndTheirEntry() {
        QFETCH(Save, save);
        QFETCH(QStringList, rows);
        QFETCH(QString, entry);
        QString error;
        QVERIFY2(save(&error), qPrintable(error));

        const QSqlDatabase db = m_scratch->db();
        QStringList stored = queryRows(db, u"SELECT key, value FROM school_settings WHERE key LIKE 'ai\\_%' "
                                           "ESCAPE '\\' ORDER BY key"_s);
        for (QString &row : stored) {
            const qsizetype bar = row.indexOf(u'|');
            const QString value = row.mid(bar + 1);
            if (value.startsWith(u"enc:v1:"_s))
                row = row.left(bar + 1) + u"<key:%1>"_s.arg(decryptSettingValue(value));
        }
        for (QString &row : rows)
            row = withIds(row);
        QCOMPARE(stored, rows);
        QCOMPARE(scalar(db, u"SELECT COUNT(*) FROM school_settings WHERE value LIKE '%pk-%' OR value LIKE "
                            "'%sk-live%'"_s)
                     .toInt(),
                 0);
        QCOMPARE(queryRows(db, u"SELECT action, details, actor FROM audit_logs"_s), QStringList{entry});
        QVERIFY(auditChainIntact());
    }

    // A key that cannot be encrypted here is refused: never stored in the clear, and nothing
    // else of the save is written beside it. With no key there is nothing to encrypt.
    void unencryptableKeyRefusesTheSave_data() {
        QTest::addColumn<Save>("save");
        QTest::addColumn<QString>("error");
        const QString reason =
            u"The secret could not be encrypted on this workstation, so it was not saved."_s;
        QTest::newRow("school key") << Save([](QString *error) {
            return engine()->saveSchoolAiSettings(u"OpenAI"_s, u"sk-plain-leak"_s, u"gpt-4o"_s, true, error);
        }) << u"School AI settings not saved: "_s + reason;
        QTest::newRow("personal key") << Save([](QString *error) {
            return engine()->savePersonalAiSettings(u"mary.w"_s, u"OpenAI"_s, u"pk-plain-leak"_s, u"gpt-4o"_s,
                                                    true, error);
        }) << u"Personal AI settings for mary.w not saved: "_s + reason;
        QTest::newRow("no key") << Save([](QString *error) {
            return engine()->saveSchoolAiSettings(u"OpenAI"_s, u""_s, u"gpt-4o"_s, true, error);
        }) << QString();
    }

    void unencryptableKeyRefusesTheSave() {
        QFETCH(Save, save);
        QFETCH(QString, error);
        const QSqlDatabase db = m_scratch->db();
        const QStringList before = aiRows(db);
        const QString blocker = m_keys.filePath(u"blocker"_s);
        QVERIFY(writeFileBytes(blocker, "a file, not a folder"));
        setWorkstationKeySource(blocker + u"/keys"_s, QByteArrayLiteral("machine-a"));

        QString message;
        QCOMPARE(save(&message), error.isEmpty());
        QCOMPARE(message, error);
        QCOMPARE(scalar(db, u"SELECT COUNT(*) FROM school_settings WHERE value LIKE '%leak%'"_s).toInt(), 0);
        if (!error.isEmpty())
            QCOMPARE(aiRows(db), before);
        else
            QCOMPARE(scalar(db, u"SELECT COUNT(*) FROM audit_logs WHERE action = 'AI_CONFIG'"_s).toInt(), 1);
    }

    // A write the database refuses (another program's lock, a refused commit) is reported with
    // the driver's words; nothing of it stays and no entry names it.
    void refusedWriteLeavesNothing_data() {
        QTest::addColumn<Save>("save");
        QTest::addColumn<QString>("obstacle");
        const Save school = [](QString *error) {
            return engine()->saveSchoolAiSettings(u"OpenAI"_s, kSchoolKey, u"gpt-4o"_s, false, error);
        };
        const Save personal = [](QString *error) {
            return engine()->savePersonalAiSettings(u"principal"_s, u"OpenAI"_s, kPersonalKey, u"gpt-4o"_s,
                                                    true, error);
        };
        QTest::newRow("school, locked") << school << u"lock"_s;
        QTest::newRow("school, commit refused") << school << u"commit"_s;
        QTest::newRow("personal, locked") << personal << u"lock"_s;
        QTest::newRow("personal, commit refused") << personal << u"commit"_s;
    }

    void refusedWriteLeavesNothing() {
        QFETCH(Save, save);
        QFETCH(QString, obstacle);
        const QSqlDatabase db = m_scratch->db();
        const QStringList before = aiRows(db);
        WriteObstacle blocked(obstacle, m_scratch->path(), db);
        QVERIFY(blocked.ok());

        QString error;
        QVERIFY(!save(&error));
        QVERIFY2(error.contains(blocked.shownReason()), qPrintable(error));
        QVERIFY2(error.contains(u" not saved: "_s), qPrintable(error));
        QCOMPARE(aiRows(db), before);

        QVERIFY(blocked.lift());
        QVERIFY2(save(&error), qPrintable(error));
        QCOMPARE(
            scalar(db, u"SELECT COUNT(*) FROM audit_logs WHERE action LIKE 'AI\\_%' ESCAPE '\\'"_s).toInt(),
            1);
    }

    // The engine asks the rules itself: the school key and its sharing switch are a principal's
    // or administrator's, a personal key its owner's or theirs. A refused save writes nothing.
    void rolesAreCheckedInside_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("target"); // "<school>" for the school-wide key
        QTest::addColumn<bool>("allowed");
        const QString schoolKey = u"<school>"_s;
        QTest::newRow("principal, school key") << u"Principal"_s << u"head"_s << schoolKey << true;
        QTest::newRow("deputy principal, school key")
            << u"Deputy Principal"_s << u"dep"_s << schoolKey << true;
        QTest::newRow("system admin, school key") << u"System Admin"_s << u"it"_s << schoolKey << true;
        QTest::newRow("teacher, school key") << u"Teacher"_s << u"mary.w"_s << schoolKey << false;
        QTest::newRow("bursar, school key") << u"Bursar"_s << u"fees"_s << schoolKey << false;
        QTest::newRow("nobody signed in, school key") << u""_s << u""_s << schoolKey << false;
        QTest::newRow("teacher, own key") << u"Teacher"_s << u"mary.w"_s << u" MARY.W "_s << true;
        QTest::newRow("teacher, a colleague's key") << u"Teacher"_s << u"mary.w"_s << u"john.k"_s << false;
        QTest::newRow("teacher, the empty name's (admin) key")
            << u"Teacher"_s << u"mary.w"_s << u""_s << false;
        QTest::newRow("principal, a teacher's key") << u"Principal"_s << u"head"_s << u"mary.w"_s << true;
        QTest::newRow("administrator, a teacher's key")
            << u"Administrator"_s << u"it"_s << u"john.k"_s << true;
        QTest::newRow("librarian, own key") << u"Librarian"_s << u"books"_s << u"BOOKS"_s << true;
        QTest::newRow("nobody signed in, admin's key") << u""_s << u""_s << u"admin"_s << false;
    }

    void rolesAreCheckedInside() {
        QFETCH(QString, role);
        QFETCH(QString, username);
        QFETCH(QString, target);
        QFETCH(bool, allowed);
        signIn(user(username, role));
        const QSqlDatabase db = m_scratch->db();
        const QStringList before = aiRows(db);
        const bool school = target == "<school>"_L1;

        QString error;
        const bool saved =
            school ? engine()->saveSchoolAiSettings(u"OpenAI"_s, kSchoolKey, u"gpt-4o"_s, false, &error)
                   : engine()->savePersonalAiSettings(target, u"OpenAI"_s, kPersonalKey, u"gpt-4o"_s, true,
                                                      &error);
        QCOMPARE(saved, allowed);
        if (allowed) {
            QVERIFY(error.isEmpty());
            QVERIFY(aiRows(db) != before);
        } else {
            QCOMPARE(error,
                     school ? AccessPolicy::schoolAiKeyRefusal() : AccessPolicy::personalAiKeyRefusal());
            QCOMPARE(aiRows(db), before);
        }
    }

    // What is kept for an account is filed under its id: after a rename of the login its owner
    // finds their key under the new name, the next person given the old name finds none, and a
    // name no account holds keeps nothing.
    void personalKeyStaysWithItsOwner() {
        QString error;
        QVERIFY2(engine()->savePersonalAiSettings(u"mary.w"_s, u"OpenAI"_s, kPersonalKey, u"gpt-4o"_s, true,
                                                  &error),
                 qPrintable(error));
        const int mary = accountId(u"mary.w"_s);
        QVERIFY(exec(m_scratch->db(), u"UPDATE users SET username = 'mwanjiru' WHERE id = %1"_s.arg(mary)));
        QVERIFY(onTheAccounts(user(u"mary.w"_s, u"Teacher"_s)).id != mary);

        const AiProviderProfile owner = engine()->resolveAiProvider(u"MWanjiru"_s).value();
        QCOMPARE(owner.personalApiKey, kPersonalKey);
        QCOMPARE(owner.keySource, u"PERSONAL_TEACHER_KEY"_s);
        signIn(user(u"mary.w"_s, u"Teacher"_s));
        const AiProviderProfile namesake = engine()->resolveAiProvider().value();
        QCOMPARE(namesake.personalApiKey, QString());
        QCOMPARE(namesake.keySource, u"BUILTIN_CURRICULUM_AI"_s);

        signIn(user(u"principal"_s, u"Principal"_s));
        const QStringList before = aiRows(m_scratch->db());
        QVERIFY(!engine()->savePersonalAiSettings(u"ghost"_s, u"OpenAI"_s, kPersonalKey, u"gpt-4o"_s, true,
                                                  &error));
        QCOMPARE(error, u"Personal AI settings for ghost not saved: no user account is named ghost."_s);
        QCOMPARE(aiRows(m_scratch->db()), before);
    }

    // A file from an earlier version keeps personal settings under usernames: opened, each is
    // filed under the id of the account of that name (in any case), one written under the id
    // since is kept, and one whose name no account holds goes, so it can never reach whoever is
    // given the name later.
    void earlierUsernameSettingsAreFiledUnderIdsWhenOpened() {
        const int mary = accountId(u"mary.w"_s);
        const int admin = accountId(u"admin"_s);
        QVERIFY(exec(m_scratch->db(), u"UPDATE users SET username = 'Mary.W' WHERE id = %1"_s.arg(mary)));
        store(u"ai_personal_key_mary.w"_s, kPersonalKey, true);
        store(u"ai_personal_provider_mary.w"_s, u"Anthropic"_s);
        store(u"ai_prefer_personal_mary.w"_s, u"1"_s);
        store(u"ai_personal_model_admin"_s, u"gemini-old"_s);
        store(accountSettingKey(AccountSetting::AiModel, admin), u"gemini-2.5-pro"_s);
        store(u"ai_personal_key_ghost"_s, u"pk-nobody-0123"_s, true);

        DatabaseManager::instance()->closeDatabase();
        QVERIFY(DatabaseManager::instance()->openDatabase(m_scratch->path()));

        QStringList stored =
            queryRows(m_scratch->db(), u"SELECT key FROM school_settings WHERE key LIKE 'ai\\_%' "
                                       "ESCAPE '\\' ORDER BY key"_s);
        QCOMPARE(stored, (QStringList{u"ai_account_key_%1"_s.arg(mary), u"ai_account_model_%1"_s.arg(admin),
                                      u"ai_account_prefer_personal_%1"_s.arg(mary),
                                      u"ai_account_provider_%1"_s.arg(mary)}));
        const AiProviderProfile profile = engine()->resolveAiProvider(u"mary.w"_s).value();
        QCOMPARE(profile.personalApiKey, kPersonalKey);
        QCOMPARE(profile.personalProvider, u"Anthropic"_s);
        QCOMPARE(profile.keySource, u"PERSONAL_TEACHER_KEY"_s);
        QCOMPARE(engine()->resolveAiProvider(u"admin"_s).value().personalModel, u"gemini-2.5-pro"_s);
        QVERIFY(onTheAccounts(user(u"ghost"_s, u"Teacher"_s)).id > 0);
        QCOMPARE(engine()->resolveAiProvider(u"ghost"_s).value().personalApiKey, QString());
    }

    // A head "AOtieno" and a teacher "aotieno" are two people. The head's key is filed under the
    // head's own account, the teacher neither reads nor replaces it, and a name typed in another
    // case is never the account spelt otherwise when one is spelt exactly so. A name typed with
    // its accent as a separate mark is the account spelt with the one character.
    void namesAlikeButForCaseAreTwoAccounts() {
        const UserRecord head = onTheAccounts(user(u"AOtieno"_s, u"Principal"_s));
        const UserRecord teacher = onTheAccounts(user(u"aotieno"_s, u"Teacher"_s));
        QVERIFY(head.id > 0 && teacher.id > 0 && head.id != teacher.id);
        signIn(head);
        QString error;
        QVERIFY2(engine()->savePersonalAiSettings(QString(head.username), u"OpenAI"_s, kPersonalKey,
                                                  u"gpt-4o"_s, true, &error),
                 qPrintable(error));
        QCOMPARE(queryRows(m_scratch->db(),
                           u"SELECT key FROM school_settings WHERE key LIKE 'ai_account_key_%'"_s),
                 QStringList{accountSettingKey(AccountSetting::AiKey, head.id)});
        QCOMPARE(engine()->resolveAiProvider().value().personalApiKey, kPersonalKey);

        signIn(teacher);
        QCOMPARE(engine()->resolveAiProvider().value().personalApiKey, QString());
        QCOMPARE(engine()->resolveAiProvider(u"AOtieno"_s).value().personalApiKey, QString());
        const QStringList before = aiRows(m_scratch->db());
        QVERIFY(!engine()->savePersonalAiSettings(u"AOtieno"_s, u"OpenAI"_s, u"pk-teacher-999"_s, u"gpt-4o"_s,
                                                  true, &error));
        QCOMPARE(error, AccessPolicy::personalAiKeyRefusal());
        QCOMPARE(aiRows(m_scratch->db()), before);

        // Typed with the accent as a mark of its own, the name is the account's.
        const UserRecord jose = onTheAccounts(user(u"jos\u00e9"_s, u"Teacher"_s));
        signIn(jose);
        QVERIFY2(engine()->savePersonalAiSettings(u"jose\u0301"_s, u"OpenAI"_s, u"pk-jose-4242"_s,
                                                  u"gpt-4o"_s, true, &error),
                 qPrintable(error));
        const AiProviderProfile found = engine()->resolveAiProvider(u" jose\u0301 "_s).value();
        QCOMPARE(found.username, u"jos\u00e9"_s);
        QCOMPARE(found.personalApiKey, u"pk-jose-4242"_s);
    }

    // An earlier version filed a personal key under the name in lower case, so a head "AOtieno"
    // and a teacher "aotieno" shared one: opened, it goes to neither (the head hears of the pair),
    // while a key filed for a name only one account holds goes to that account.
    void earlierKeyOfNamesAlikeButForCaseGoesToNeither() {
        const int head = onTheAccounts(user(u"AOtieno"_s, u"Principal"_s)).id;
        const int teacher = onTheAccounts(user(u"aotieno"_s, u"Teacher"_s)).id;
        const int mary = accountId(u"mary.w"_s);
        store(u"ai_personal_key_aotieno"_s, kPersonalKey, true);
        store(u"ai_personal_key_mary.w"_s, u"pk-mary-5555"_s, true);

        DatabaseManager::instance()->closeDatabase();
        QVERIFY(DatabaseManager::instance()->openDatabase(m_scratch->path()));

        QCOMPARE(queryRows(m_scratch->db(),
                           u"SELECT key FROM school_settings WHERE key LIKE 'ai\\_%' ESCAPE '\\' "
                           "ORDER BY key"_s),
                 (QStringList{u"ai_account_key_%1"_s.arg(mary), u"ai_personal_key_aotieno"_s}));
        for (const int id : {head, teacher})
            QVERIFY(scalar(m_scratch->db(), u"SELECT COUNT(*) FROM school_settings WHERE key = '%1'"_s.arg(
                                                accountSettingKey(AccountSetting::AiKey, id)))
                        .toInt() == 0);
        const Fetched<QString> notice = DatabaseManager::instance()->accounts().accountsNoticeAtOpen();
        QVERIFY2(notice.ok(), qPrintable(notice.why()));
        QVERIFY2(
            notice.value().contains(u"\u201cAOtieno\u201d and \u201caotieno\u201d: the personal AI key an "
                                    "earlier version kept for these names was given to neither"_s),
            qPrintable(notice.value()));
    }

    // A key saved at another workstation reads as none here, and the desk says where it was
    // saved rather than fall back without a word.
    void keysSavedElsewhereAreSaidSo() {
        QVERIFY(engine()->saveSchoolAiSettings(u"OpenAI"_s, kSchoolKey, u"gpt-4o"_s, false));
        QVERIFY(
            engine()->savePersonalAiSettings(u"principal"_s, u"OpenAI"_s, kPersonalKey, u"gpt-4o"_s, true));
        QCOMPARE(ExamAnalyzerEngine::keySavedElsewhereText(engine()->resolveAiProvider().value()), QString());

        useKeyFolder(u"another-workstation"_s);
        const AiProviderProfile profile = engine()->resolveAiProvider().value();
        QVERIFY(profile.personalKeyElsewhere);
        QVERIFY(profile.universalKeyElsewhere);
        QCOMPARE(ExamAnalyzerEngine::keySavedElsewhereText(profile),
                 u"The personal AI key of @principal was saved at another workstation and can be read only "
                 "there. Save it again here to use it at this desk. The school's AI key was saved at another "
                 "workstation and can be read only there. Save it again here to use it at this desk."_s);
        QVERIFY(
            engine()->savePersonalAiSettings(u"principal"_s, u"OpenAI"_s, kPersonalKey, u"gpt-4o"_s, true));
        QVERIFY(!engine()->resolveAiProvider().value().personalKeyElsewhere);
    }
};

QTEST_GUILESS_MAIN(AiKeysTest)
#include "tst_ai_keys.moc"
