#include "core/database/EngineWords.h"
#include "core/database/SettingsStore.h"
#include "core/security/AccessPolicy.h"
#include "support/TestDatabase.h"
#include "support/UnreadableColumn.h"

#include <QScopeGuard>
#include <QTest>

using namespace quellora;
using namespace quellora::test;

class SettingsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setApplicationIdentity(); }

    void readWithDefaultAndUpsert() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();

        QCOMPARE(dbm->getSetting(QStringLiteral("school_motto"), QStringLiteral("fallback")).value(),
                 QStringLiteral("fallback"));
        QVERIFY(dbm->setSetting(QStringLiteral("school_motto"), QStringLiteral("Strive")));
        QVERIFY(dbm->setSetting(QStringLiteral("school_motto"), QStringLiteral("Serve")));
        QCOMPARE(dbm->getSetting(QStringLiteral("school_motto"), QStringLiteral("fallback")).value(),
                 QStringLiteral("Serve"));
        QCOMPARE(scalar(scratch.db(),
                        QStringLiteral("SELECT COUNT(*) FROM school_settings WHERE key = 'school_motto'"))
                     .toInt(),
                 1);

        // A stored empty text is the value, not a reason to fall back to the default.
        QVERIFY(dbm->setSetting(QStringLiteral("school_motto"), QString(QLatin1String(""))));
        const QString stored =
            dbm->getSetting(QStringLiteral("school_motto"), QStringLiteral("fallback")).value();
        QVERIFY(stored.isEmpty());
        QVERIFY(!stored.isNull());

        // Keys are matched exactly, case included.
        QVERIFY(dbm->setSetting(QStringLiteral("School_Motto"), QStringLiteral("Other")));
        QCOMPARE(dbm->getSetting(QStringLiteral("school_motto")).value(), QString());
        QCOMPARE(dbm->getSetting(QStringLiteral("School_Motto")).value(), QStringLiteral("Other"));

        // A null text is refused by the NOT NULL column; the old value stays.
        QVERIFY(!dbm->setSetting(QStringLiteral("School_Motto"), QString()));
        QCOMPARE(dbm->getSetting(QStringLiteral("School_Motto")).value(), QStringLiteral("Other"));
    }

    // The school's settings are a head's: whoever else is acting writes, removes and keeps secret
    // none of them, but for the texts of a page they work on (the report studio's, the fee
    // notices' channels for whoever keeps the money, the terminal's address for the devices page)
    // and what is kept for their own account.
    void settingWritersAskTheActingRole_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("key");   // %own: the acting account's personal AI key
        QTest::addColumn<QString>("write"); // "plain", "secret" or "remove"
        QTest::addColumn<bool>("allowed");
        const auto row = [](const char *role, const char *key, const char *write, bool allowed) {
            QTest::addRow("%s, %s, %s", role, key, write)
                << QString::fromLatin1(role) << QString::fromLatin1(key) << QString::fromLatin1(write)
                << allowed;
        };
        for (const char *role :
             {"Teacher", "Secretary", "Boarding Matron", "Librarian", "Storekeeper", "Bursar"}) {
            row(role, "school_name", "plain", false);
            row(role, "sms_api_key", "secret", false);
            row(role, "mod_library", "remove", false);
            row(role, "ai_universal_api_key", "secret", false);
            row(role, "ai_account_key_999", "secret", false);
        }
        row("Principal", "school_name", "plain", true);
        row("Administrator", "sms_api_key", "secret", true);
        row("Principal", "mod_library", "remove", true);
        row("Teacher", "%own", "secret", true);
        row("Teacher", "report_next_term_opens", "plain", true);
        row("Teacher", "remarks_teacher_4", "remove", true);
        row("Librarian", "report_circular_msg", "plain", true);
        row("Bursar", "payment_instructions", "plain", true);
        row("Teacher", "payment_instructions", "plain", false);
        row("Bursar", "biometric_terminal_host", "plain", true);
        row("Secretary", "biometric_terminal_host", "plain", false);
    }
    void settingWritersAskTheActingRole() {
        QFETCH(QString, role);
        QFETCH(QString, key);
        QFETCH(QString, write);
        QFETCH(bool, allowed);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        const auto signOut = qScopeGuard([dbm] { dbm->setCurrentUser(UserRecord()); });
        QVERIFY(dbm->setSetting(QStringLiteral("mod_library"), QStringLiteral("1")));
        QVERIFY(dbm->setSetting(QStringLiteral("remarks_teacher_4"), QStringLiteral("Kept")));
        // On the school's accounts, so that what is kept for the account is found as its own.
        const UserRecord acting = onTheAccounts(userOfRole(role));
        QVERIFY(acting.id > 0);
        dbm->setCurrentUser(acting);
        key.replace(QStringLiteral("%own"), QStringLiteral("ai_account_key_%1").arg(acting.id));
        const QStringList before =
            queryRows(scratch.db(), QStringLiteral("SELECT * FROM school_settings ORDER BY key"));
        QString error;
        bool done = false;
        if (write == QLatin1String("plain"))
            done = dbm->setSetting(key, QStringLiteral("Changed"));
        else if (write == QLatin1String("secret"))
            done = dbm->setSecretSetting(key, QStringLiteral("sk-changed"), &error);
        else
            done = dbm->deleteSetting(key, &error);
        QCOMPARE(done, allowed);
        const QStringList after =
            queryRows(scratch.db(), QStringLiteral("SELECT * FROM school_settings ORDER BY key"));
        if (allowed) {
            QVERIFY(after != before);
            return;
        }
        QCOMPARE(after, before);
        if (write != QLatin1String("plain")) QCOMPARE(error, AccessPolicy::settingsRefusal(role));
    }

    // Removing a key brings back the reader's default, where a stored empty text would not.
    void removeBringsBackTheDefault() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        QVERIFY(dbm->setSetting(QStringLiteral("remarks_teacher_4"), QString(QLatin1String(""))));
        QVERIFY(dbm->setSetting(QStringLiteral("remarks_teacher_40"), QStringLiteral("Kept")));
        QVERIFY(dbm->deleteSetting(QStringLiteral("remarks_teacher_4")));
        QCOMPARE(dbm->getSetting(QStringLiteral("remarks_teacher_4"), QStringLiteral("fallback")).value(),
                 QStringLiteral("fallback"));
        QCOMPARE(dbm->getSetting(QStringLiteral("remarks_teacher_40")).value(), QStringLiteral("Kept"));
        // A key without a row is no failure.
        QVERIFY(dbm->deleteSetting(QStringLiteral("remarks_teacher_4")));

        // A refused delete says why and keeps the row.
        QVERIFY(exec(scratch.db(), QStringLiteral("CREATE TRIGGER keep_settings BEFORE DELETE ON "
                                                  "school_settings BEGIN SELECT RAISE(ABORT, 'kept'); END")));
        QString error;
        QVERIFY(!dbm->deleteSetting(QStringLiteral("remarks_teacher_40"), &error));
        QVERIFY2(error.contains(engineSentence(EngineTrouble::Other)), qPrintable(error));
        QCOMPARE(dbm->getSetting(QStringLiteral("remarks_teacher_40")).value(), QStringLiteral("Kept"));
    }

    // A read that failed is a failure, never the default standing in for the school's value.
    void readFailureIsNoDefault() {
        auto *dbm = DatabaseManager::instance();
        dbm->closeDatabase();
        const Fetched<QString> year =
            dbm->getSetting(QStringLiteral("academic_year"), QStringLiteral("dflt"));
        QVERIFY(!year.ok());
        QVERIFY(!year.why().isEmpty());
        QVERIFY(!dbm->setSetting(QStringLiteral("academic_year"), QStringLiteral("2030")));
    }

    // Every reader of a setting answers a failure when the settings cannot be read, never the
    // default in its place: the school's name, term, year, campus and currency, a module switch,
    // a secret and the key of every new login. The failure is a sentence a school can act on;
    // the engine's words stay in the log.
    void everySettingReaderFailsWithTheSettingsUnread() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        QVERIFY(dbm->setSetting(QStringLiteral("school_name"), QStringLiteral("Mlima Academy")));
        QVERIFY(dbm->setSetting(QStringLiteral("current_term"), QStringLiteral("Term 3")));
        QVERIFY(dbm->setSetting(QStringLiteral("currency_code"), QStringLiteral("UGX")));
        QVERIFY(dbm->setSecretSetting(QStringLiteral("sms_api_key"), QStringLiteral("AT-live-123456")));
        dbm->setModuleEnabled(QStringLiteral("library"), true);
        QVERIFY(
            dbm->setSecretSetting(QStringLiteral("default_staff_password"), QStringLiteral("shuleni2026")));
        const SettingsStore store = dbm->settings();
        QList<std::pair<const char *, QString>> whys;
        {
            UnreadableColumn settings(scratch.db(), QStringLiteral("school_settings"),
                                      QStringLiteral("value"));
            QVERIFY(settings.ok());
            whys = {
                {"school name",
                 dbm->getSetting(QStringLiteral("school_name"), QStringLiteral("Your School")).why()},
                {"term", store.read(QStringLiteral("current_term"), QStringLiteral("Term 1")).why()},
                {"term for a writer", dbm->readTermSetting().why()},
                {"year", dbm->readAcademicYearSetting().why()},
                {"campus", dbm->campusName().why()},
                {"currency", store.currencyCode().why()},
                {"module switch", dbm->isModuleEnabled(QStringLiteral("library")).why()},
                {"secret",
                 dbm->getSecretSetting(QStringLiteral("sms_api_key"), QStringLiteral("dflt")).why()},
                {"default staff password", dbm->defaultStaffPassword().why()},
                {"every setting", store.readAll().why()},
            };
            QVERIFY(settings.putBack());
        }
        for (const auto &[reader, why] : std::as_const(whys)) {
            QVERIFY2(!why.isEmpty(), reader);
            QVERIFY2(!holdsEngineWords(why), qPrintable(QLatin1String(reader) + u": " + why));
        }
        // Read again, each is the school's own.
        QCOMPARE(dbm->getSetting(QStringLiteral("school_name"), QStringLiteral("Your School")).value(),
                 QStringLiteral("Mlima Academy"));
        QCOMPARE(store.currencyCode().value(), QStringLiteral("UGX"));
        QCOMPARE(dbm->getSecretSetting(QStringLiteral("sms_api_key")).value(),
                 QStringLiteral("AT-live-123456"));
    }

    void moduleFlags_data() {
        QTest::addColumn<QString>("stored"); // "<none>" means no row
        QTest::addColumn<bool>("defaultValue");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("no row, default on") << "<none>" << true << true;
        QTest::newRow("no row, default off") << "<none>" << false << false;
        QTest::newRow("1 beats default off") << "1" << false << true;
        QTest::newRow("0") << "0" << true << false;
        QTest::newRow("empty") << "" << true << false;
        QTest::newRow("yes") << "yes" << true << false;
        QTest::newRow("true") << "true" << true << false;
        QTest::newRow("blank before 1") << " 1" << true << false;
    }

    void moduleFlags() {
        QFETCH(QString, stored);
        QFETCH(bool, defaultValue);
        QFETCH(bool, enabled);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        if (stored != QLatin1String("<none>"))
            QVERIFY(dbm->setSetting(QStringLiteral("mod_library"),
                                    stored.isNull() ? QString(QLatin1String("")) : stored));
        QCOMPARE(dbm->isModuleEnabled(QStringLiteral("library"), defaultValue).value(), enabled);
    }

    void setModuleEnabledWritesOneOrZero() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        dbm->setModuleEnabled(QStringLiteral("exam_studio"), false);
        QCOMPARE(dbm->getSetting(QStringLiteral("mod_exam_studio")).value(), QStringLiteral("0"));
        dbm->setModuleEnabled(QStringLiteral("exam_studio"), true);
        QCOMPARE(dbm->getSetting(QStringLiteral("mod_exam_studio")).value(), QStringLiteral("1"));
    }

    void campusName() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        QCOMPARE(dbm->campusName().value(), QStringLiteral("Main Campus"));
        dbm->setCampusName(QStringLiteral("  Riverside Annex  "));
        QCOMPARE(dbm->campusName().value(), QStringLiteral("  Riverside Annex  "));
    }
};

QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
