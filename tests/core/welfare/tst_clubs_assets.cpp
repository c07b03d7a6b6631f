/*
 * Drives the club, club membership and asset register calls of DatabaseManager against a school
 * database and checks what reaches the tables. The small builders at the top make records with
 * only a few fields set, so a test can tell a value it gave from one the writer filled in. Each
 * test saves through the singleton, then compares either raw rows joined with "|" or the records
 * fetched back. Made asset tags and default dates come from the clock, so a test that depends on
 * them pins it before saving. Several tests use literal row ids and count on tables that start
 * numbering at 1.
 */
#include "../finance/FinanceSchoolTest.h"
#include "WelfareFixture.h"
#include "core/util/Money.h"
#include "core/welfare/WelfareRecords.h"
#include "support/EngineSentence.h"
#include "support/TestDatabase.h"

#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// The patron is padded with blanks on purpose: a stored "Mr. Odhiambo" shows that the writer
// trims. The category is left empty unless a test gives one, which leaves the default to the
// writer.
ClubRecord club(const QString &name, const QString &category = QString(),
                const QString &meeting = QString()) {
    ClubRecord r;
    r.club_name = name;
    r.category = category;
    r.meeting_day = meeting;
    r.patron_name = u" Mr. Odhiambo "_s;
    return r;
}

// Tag and category stay empty unless given, so that saving has to make the tag and choose the
// category.
SchoolAssetRecord asset(const QString &name, const QString &tag = QString(),
                        const QString &category = QString()) {
    SchoolAssetRecord r;
    r.asset_name = name;
    r.asset_tag = tag;
    r.category = category;
    return r;
}

// 1772004512 seconds since 1970: 4512 past the last whole million.
const QDateTime kTagInstant = QDateTime::fromSecsSinceEpoch(1772004512, Qt::UTC);

// Joins each membership into one line, in the order the fetch returned them, so a comparison
// checks order as well as content. An id of 0 leaves that side unfiltered. The club comes first
// here, while addClubMembership takes the learner first.
QStringList memberships(int clubId, int learner) {
    QStringList rows;
    for (const ClubMembershipRecord &m :
         DatabaseManager::instance()->fetchClubMemberships(clubId, learner).value())
        rows << QStringList{m.club_name,   m.admission_no, m.role_in_club,
                            m.achievement, m.term,         m.academic_year}
                    .join(u'|');
    return rows;
}

} // namespace

// Lets a data table carry a whole record in one column. The macro specialises a Qt template, so it
// has to stand at global scope, outside the unnamed namespace, and ahead of the first addColumn of
// this type.
Q_DECLARE_METATYPE(SchoolAssetRecord)

class ClubsAssetsTest : public FinanceSchoolTest {
    Q_OBJECT

private slots:
    void clubsTakeTheirDefaults() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->saveClub(club(u" Chess Club "_s)));
        QVERIFY(dbm->saveClub(club(u"Football"_s, u"Games & Sports"_s, u"Friday 4:00 PM"_s)));
        // The fetched record carries its row id, which makes the next save an update; a record
        // fresh from club() is inserted. The query below still finds two rows after three saves.
        ClubRecord edited = dbm->fetchClubs().value().first();
        QCOMPARE(edited.club_name, u"Chess Club"_s);
        // The default category is put in on an edit too: cleared here, it is expected back as
        // "Academic Club".
        edited.category.clear();
        edited.meeting_day = u" Monday "_s;
        QVERIFY(dbm->saveClub(edited));
        QCOMPARE(
            queryRows(
                u"SELECT club_name, category, patron_name, meeting_day FROM cocurricular_clubs ORDER BY id"_s),
            (QStringList{u"Chess Club|Academic Club|Mr. Odhiambo|Monday"_s,
                         u"Football|Games & Sports|Mr. Odhiambo|Friday 4:00 PM"_s}));

        QString error;
        QVERIFY(!dbm->saveClub(club(u"  "_s), &error));
        QCOMPARE(error, u"Club or sports team name is required."_s);
        // Two clubs never differ by the case of their names alone, nor by a character nobody sees,
        // made or renamed; a club takes another case of its own name.
        for (const QString &name : {u"Football"_s, u"football"_s, u" FOOTBALL "_s, u"Foot\u200bball"_s,
                                    u"\ufeffFootball\u2060"_s}) {
            // The refusal quotes the stored spelling, "Football", whichever variant was typed, so
            // the same sentence is expected for all five names.
            QVERIFY(!dbm->saveClub(club(name), &error));
            QCOMPARE(error, u"A club named Football already exists."_s);
        }
        // Renaming goes through the same duplicate check as creating. The refused rename leaves
        // the row alone, and the same record is then used for a rename that must pass.
        edited = dbm->fetchClubs().value().first();
        edited.club_name = u"FOOTBALL"_s;
        QVERIFY(!dbm->saveClub(edited, &error));
        QCOMPARE(error, u"A club named Football already exists."_s);
        // Differs from the stored name by case alone, so this passes only if the check leaves out
        // the club's own row.
        edited.club_name = u"CHESS CLUB"_s;
        QVERIFY2(dbm->saveClub(edited, &error), qPrintable(error));
        QCOMPARE(queryRows(u"SELECT club_name FROM cocurricular_clubs ORDER BY id"_s),
                 (QStringList{u"CHESS CLUB"_s, u"Football"_s}));
    }

    // Enrolment goes into the term and year of the settings; a second one in the same term
    // replaces the first, one in another term adds to it, and the club counts them all.
    void membershipsFollowTheTerm() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->saveClub(club(u"Drama"_s)));
        QVERIFY(dbm->saveClub(club(u"Chess"_s)));
        // The ids are pinned to 1 to 5 because the calls below name learners by number. Drama is
        // club 1 and Chess club 2, in the order they were saved.
        for (int i = 1; i <= 5; ++i)
            QCOMPARE(addLearner(u"ADM-%1"_s.arg(i), u"Learner %1"_s.arg(i)), i);
        // With no current term in the settings, the membership is still expected to be filed,
        // under "Term 3"; the year comes from the setting on the next line.
        QVERIFY(exec(m_school->db(), u"DELETE FROM school_settings WHERE key = 'current_term'"_s));
        QVERIFY(schoolSetting(u"academic_year"_s, u"2025"_s));

        QVERIFY(dbm->addClubMembership(5, 2, QString(), QString()));
        // QList::value(0) gives a default record when the list is empty, so a missing row shows up
        // as a failed comparison further down and not as an out-of-range access.
        const int first = dbm->fetchClubMemberships(2, 5).value().value(0).id;
        QVERIFY(dbm->addClubMembership(5, 2, u" Captain "_s, u"County finalist"_s));
        QCOMPARE(memberships(2, 5), QStringList{u"Chess|ADM-5|Captain|County finalist|Term 3|2025"_s});
        // Replacing makes a new row with a new id; an id kept from before the second enrolment no
        // longer leads to the membership.
        QVERIFY(dbm->fetchClubMemberships(2, 5).value().value(0).id != first);

        QVERIFY(schoolSetting(u"current_term"_s, u"Term 1"_s));
        QVERIFY(schoolSetting(u"academic_year"_s, u"2026"_s));
        QVERIFY(dbm->addClubMembership(5, 2, QString(), QString()));
        QVERIFY(dbm->addClubMembership(4, 2, u"Secretary"_s, QString()));
        QVERIFY(dbm->addClubMembership(5, 1, u"Choir Soloist"_s, QString()));

        // An empty role is stored as "Member" and an empty achievement as "Active". The 2026 rows
        // come before the 2025 one, and ADM-4 before ADM-5 although it was enrolled later.
        QCOMPARE(memberships(2, 0), (QStringList{u"Chess|ADM-4|Secretary|Active|Term 1|2026"_s,
                                                 u"Chess|ADM-5|Member|Active|Term 1|2026"_s,
                                                 u"Chess|ADM-5|Captain|County finalist|Term 3|2025"_s}));
        // Learner 5 has two rows in Chess and one in Drama, hence 3; with both filters off,
        // learner 4's row makes it 4.
        QCOMPARE(memberships(0, 5).size(), 3);
        QCOMPARE(memberships(0, 0).size(), 4);
        QCOMPARE(memberships(1, 4), QStringList());
        QStringList counts;
        for (const ClubRecord &c : dbm->fetchClubs().value())
            counts << u"%1 %2"_s.arg(c.club_name).arg(c.members);
        // Members counts memberships, not people: learner 5 counts twice in Chess, once for each
        // term, and learner 4 once. The clubs come by name, since Drama was saved first.
        QCOMPARE(counts, (QStringList{u"Chess 3"_s, u"Drama 1"_s}));

        QString error;
        QVERIFY(!dbm->addClubMembership(0, 2, QString(), QString(), &error));
        QCOMPARE(error, u"Valid learner and club are required."_s);
        QVERIFY(!dbm->addClubMembership(5, 0, QString(), QString(), &error));
        QCOMPARE(error, u"Valid learner and club are required."_s);
        // Club 9 does not exist but is not 0, so it gets past the argument check and is stopped by
        // the foreign key. The message must hold the sentence that stands for the engine's words.
        QVERIFY(!dbm->addClubMembership(5, 9, QString(), QString(), &error));
        QVERIFY2(error.contains(sentenceForEngineWords(u"FOREIGN KEY constraint failed"_s)),
                 qPrintable(error));
        QCOMPARE(rowCount(u"club_memberships"_s), 4);
    }

    void savedAssetIsCompleted_data() {
        QTest::addColumn<SchoolAssetRecord>("record");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("audit");
        // Name, tag, serial number and notes are padded to show trimming in the stored row. The
        // audit entry keeps the name as typed, so " Lab Bench " leaves two blanks before the
        // bracket, while the tag in it is trimmed.
        SchoolAssetRecord full = asset(u" Lab Bench "_s, u" BOM-LAB-022 "_s, u"Lab Equipment"_s);
        full.serial_or_reg_no = u" SN-1 "_s;
        full.location = u"Chemistry Lab"_s;
        full.acquisition_date = u"2024-05-02"_s;
        full.purchase_value = Money::fromCents(1850050);
        full.condition_status = u"Fair"_s;
        full.custodian = u"Mr. Kamau"_s;
        full.notes = u" Bolted "_s;
        QTest::newRow("all given")
            << full
            << u"BOM-LAB-022|Lab Bench|Lab Equipment|SN-1|Chemistry Lab|2024-05-02|18500.50|"
               "Fair|Mr. Kamau|Bolted"_s
            << u"BOM_ASSET_SAVE| Lab Bench  (BOM-LAB-022)"_s;
        // Only a name is given. The tag takes the last six digits of the pinned second, 1772004512
        // giving BOM-004512, and the acquisition date is the pinned day, 2026-02-25.
        const SchoolAssetRecord sparse = asset(u"Desk"_s);
        QTest::newRow("made tag and defaults")
            << sparse << u"BOM-004512|Desk|Furniture|||2026-02-25|0.00|Good||"_s
            << u"BOM_ASSET_SAVE|Desk (BOM-004512)"_s;
    }
    void savedAssetIsCompleted() {
        QFETCH(SchoolAssetRecord, record);
        QFETCH(QString, stored);
        QFETCH(QString, audit);
        Clock::pin(kTagInstant);
        DatabaseManager *dbm = DatabaseManager::instance();
        QString error;
        QVERIFY2(dbm->saveSchoolAsset(record, &error), qPrintable(error));
        // Formatting the value in SQL fixes it at two decimals, so 1850050 cents compares as
        // 18500.50 and a value never set as 0.00.
        const QString select =
            u"SELECT asset_tag, asset_name, category, serial_or_reg_no, location, acquisition_date, "
            "printf('%.2f', purchase_value), condition_status, custodian, notes FROM school_assets"_s;
        QCOMPARE(queryRows(select), QStringList{stored});
        // Keeps the first two fields of the entry, the action and its description, and leaves out
        // whatever follows them.
        QCOMPARE(lastAuditEntry().section(u'|', 0, 1), audit);

        // An edit that clears the tag gets one made as well, by the same rules.
        SchoolAssetRecord edited = dbm->fetchAssets(QString()).value().value(0);
        QCOMPARE(edited.purchase_value, record.purchase_value);
        edited.asset_tag.clear();
        // One second on, the made tag must end in 004513; with the clock unmoved it would equal
        // the first tag, and the check could not tell a new tag from a kept one.
        Clock::pin(kTagInstant.addSecs(1));
        QVERIFY2(dbm->saveSchoolAsset(edited, &error), qPrintable(error));
        QCOMPARE(dbm->fetchAssets(QString()).value().value(0).asset_tag, u"BOM-004513"_s);
        QCOMPARE(rowCount(u"school_assets"_s), 1);
    }

    // Tags made in the same second collide: the second save fails on the unique tag and
    // leaves no entry; a refused description touches nothing.
    void assetRefusals() {
        Clock::pin(kTagInstant);
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->saveSchoolAsset(asset(u"Desk"_s)));
        // The snapshot takes in the audit log as well, so the comparison below fails if a refused
        // save leaves an entry behind.
        const QString before = dumpTables(m_school->db(), {u"school_assets"_s, u"audit_logs"_s});
        QString error;
        QVERIFY(!dbm->saveSchoolAsset(asset(u"Chair"_s), &error));
        QVERIFY2(error.contains(sentenceForEngineWords(u"UNIQUE constraint failed"_s)), qPrintable(error));
        // This asset brings a tag of its own, so the blank description is the only thing left to
        // refuse.
        QVERIFY(!dbm->saveSchoolAsset(asset(u"  "_s, u"BOM-X"_s), &error));
        QCOMPARE(error, u"Asset description is required."_s);
        QCOMPARE(dumpTables(m_school->db(), {u"school_assets"_s, u"audit_logs"_s}), before);
        // The chair refused above is saved unchanged once the clock has moved on: only the tag
        // made in the same second stood in its way.
        Clock::pin(kTagInstant.addSecs(1));
        QVERIFY(dbm->saveSchoolAsset(asset(u"Chair"_s)));
    }

    void assetsAreListedAndDeleted() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->saveSchoolAsset(asset(u"Bus"_s, u"BOM-BUS-1"_s, u"School Bus/Vehicle"_s)));
        QVERIFY(dbm->saveSchoolAsset(asset(u"Desk"_s, u"BOM-D-2"_s, u"Furniture"_s)));
        // Saved last and without a category, the bench must still be listed under Furniture and
        // ahead of the desk, which shows both the default category and the order by tag.
        QVERIFY(dbm->saveSchoolAsset(asset(u"Bench"_s, u"BOM-D-1"_s)));
        const auto tags = [dbm](const QString &filter) {
            QStringList list;
            for (const SchoolAssetRecord &a : dbm->fetchAssets(filter).value())
                list << a.asset_tag;
            return list;
        };
        const QStringList all = {u"BOM-BUS-1"_s, u"BOM-D-1"_s, u"BOM-D-2"_s};
        QCOMPARE(tags(QString()), all);
        // "All Categories" acts as no filter, the same as an empty string. Other filters match the
        // stored category exactly, so "furniture" finds nothing.
        QCOMPARE(tags(u"All Categories"_s), all);
        QCOMPARE(tags(u"Furniture"_s), (QStringList{u"BOM-D-1"_s, u"BOM-D-2"_s}));
        QCOMPARE(tags(u"furniture"_s), QStringList());

        const int entries = rowCount(u"audit_logs"_s);
        const int bus = dbm->fetchAssets(u"School Bus/Vehicle"_s).value().value(0).id;
        QVERIFY(dbm->deleteSchoolAsset(bus));
        // Deleting an id that is already gone still reports success, so a true result does not
        // mean that a row was removed. Neither call adds an audit entry.
        QVERIFY(dbm->deleteSchoolAsset(bus));
        QCOMPARE(tags(QString()), (QStringList{u"BOM-D-1"_s, u"BOM-D-2"_s}));
        QCOMPARE(rowCount(u"audit_logs"_s), entries);
    }

    // A page of the register by tag, with the number and the value of every asset that passes
    // the category, summed in whole cents.
    void assetsAreReadAPageAtATime_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<int>("total");
        QTest::addColumn<qint64>("cents");
        // Total and cents cover every asset that passes the category, not just the page: two tags
        // are listed, but three assets worth 10123462 cents are counted.
        QTest::newRow("first page") << QString() << 0 << QStringList{u"BOM-1"_s, u"BOM-2"_s} << 3
                                    << qint64(123456 + 7 + 9999999);
        QTest::newRow("last page") << u"All Categories"_s << 2 << QStringList{u"BOM-3"_s} << 3
                                   << qint64(123456 + 7 + 9999999);
        QTest::newRow("one category")
            << u"Furniture"_s << 0 << QStringList{u"BOM-1"_s, u"BOM-3"_s} << 2 << qint64(123456 + 9999999);
        // An offset past the third and last asset gives an empty page, while the count and the sum
        // stay whole.
        QTest::newRow("beyond the register")
            << QString() << 4 << QStringList() << 3 << qint64(123456 + 7 + 9999999);
    }
    void assetsAreReadAPageAtATime() {
        QFETCH(QString, category);
        QFETCH(int, offset);
        QFETCH(QStringList, tags);
        DatabaseManager *dbm = DatabaseManager::instance();
        // Saved as 3, 1, 2, so that a page in tag order cannot come from the order of saving.
        for (const auto &[tag, cents, kind] :
             {std::tuple{u"BOM-3"_s, 9999999, u"Furniture"_s}, std::tuple{u"BOM-1"_s, 123456, u"Furniture"_s},
              std::tuple{u"BOM-2"_s, 7, u"Lab Equipment"_s}}) {
            SchoolAssetRecord record = asset(u"Item"_s, tag, kind);
            record.purchase_value = Money::fromCents(cents);
            QVERIFY(dbm->saveSchoolAsset(record));
        }
        // The page size is always 2; only the offset varies. With three assets, offset 2 leaves
        // one for the last page.
        const SchoolAssetPage page = dbm->fetchAssetPage(category, {offset, 2}).value();
        QStringList listed;
        for (const SchoolAssetRecord &a : page.rows)
            listed << a.asset_tag;
        QCOMPARE(listed, tags);
        // QTEST reads the expected value from the named column itself, which is why total and
        // cents have no QFETCH.
        QTEST(page.total, "total");
        QTEST(page.valuation.cents(), "cents");
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include after it is
// required because a class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(ClubsAssetsTest)
#include "tst_clubs_assets.moc"
