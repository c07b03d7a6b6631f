#include "support/TestDatabase.h"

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

        QCOMPARE(dbm->getSetting(QStringLiteral("school_motto"), QStringLiteral("fallback")),
                 QStringLiteral("fallback"));
        QVERIFY(dbm->setSetting(QStringLiteral("school_motto"), QStringLiteral("Strive")));
        QVERIFY(dbm->setSetting(QStringLiteral("school_motto"), QStringLiteral("Serve")));
        QCOMPARE(dbm->getSetting(QStringLiteral("school_motto"), QStringLiteral("fallback")),
                 QStringLiteral("Serve"));
        QCOMPARE(scalar(scratch.db(),
                        QStringLiteral("SELECT COUNT(*) FROM school_settings WHERE key = 'school_motto'"))
                     .toInt(),
                 1);

        // A stored empty text is the value, not a reason to fall back to the default.
        QVERIFY(dbm->setSetting(QStringLiteral("school_motto"), QString(QLatin1String(""))));
        const QString stored = dbm->getSetting(QStringLiteral("school_motto"), QStringLiteral("fallback"));
        QVERIFY(stored.isEmpty());
        QVERIFY(!stored.isNull());

        // Keys are matched exactly, case included.
        QVERIFY(dbm->setSetting(QStringLiteral("School_Motto"), QStringLiteral("Other")));
        QCOMPARE(dbm->getSetting(QStringLiteral("school_motto")), QString());
        QCOMPARE(dbm->getSetting(QStringLiteral("School_Motto")), QStringLiteral("Other"));

        // A null text is refused by the NOT NULL column; the old value stays.
        QVERIFY(!dbm->setSetting(QStringLiteral("School_Motto"), QString()));
        QCOMPARE(dbm->getSetting(QStringLiteral("School_Motto")), QStringLiteral("Other"));
    }

    // Removing a key brings back the reader's default, where a stored empty text would not.
    void removeBringsBackTheDefault() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        QVERIFY(dbm->setSetting(QStringLiteral("remarks_teacher_4"), QString(QLatin1String(""))));
        QVERIFY(dbm->setSetting(QStringLiteral("remarks_teacher_40"), QStringLiteral("Kept")));
        QVERIFY(dbm->deleteSetting(QStringLiteral("remarks_teacher_4")));
        QCOMPARE(dbm->getSetting(QStringLiteral("remarks_teacher_4"), QStringLiteral("fallback")),
                 QStringLiteral("fallback"));
        QCOMPARE(dbm->getSetting(QStringLiteral("remarks_teacher_40")), QStringLiteral("Kept"));
        // A key without a row is no failure.
        QVERIFY(dbm->deleteSetting(QStringLiteral("remarks_teacher_4")));

        // A refused delete says why and keeps the row.
        QVERIFY(exec(scratch.db(), QStringLiteral("CREATE TRIGGER keep_settings BEFORE DELETE ON "
                                                  "school_settings BEGIN SELECT RAISE(ABORT, 'kept'); END")));
        QString error;
        QVERIFY(!dbm->deleteSetting(QStringLiteral("remarks_teacher_40"), &error));
        QVERIFY2(error.contains(QStringLiteral("kept")), qPrintable(error));
        QCOMPARE(dbm->getSetting(QStringLiteral("remarks_teacher_40")), QStringLiteral("Kept"));
    }

    void readFailureGivesDefault() {
        auto *dbm = DatabaseManager::instance();
        dbm->closeDatabase();
        QCOMPARE(dbm->getSetting(QStringLiteral("academic_year"), QStringLiteral("dflt")),
                 QStringLiteral("dflt"));
        QVERIFY(!dbm->setSetting(QStringLiteral("academic_year"), QStringLiteral("2030")));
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
        QCOMPARE(dbm->isModuleEnabled(QStringLiteral("library"), defaultValue), enabled);
    }

    void setModuleEnabledWritesOneOrZero() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        dbm->setModuleEnabled(QStringLiteral("exam_studio"), false);
        QCOMPARE(dbm->getSetting(QStringLiteral("mod_exam_studio")), QStringLiteral("0"));
        dbm->setModuleEnabled(QStringLiteral("exam_studio"), true);
        QCOMPARE(dbm->getSetting(QStringLiteral("mod_exam_studio")), QStringLiteral("1"));
    }

    void campusName() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        QCOMPARE(dbm->campusName(), QStringLiteral("Main Campus"));
        dbm->setCampusName(QStringLiteral("  Riverside Annex  "));
        QCOMPARE(dbm->campusName(), QStringLiteral("  Riverside Annex  "));
    }
};

QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
