/*
 * Checks how boarding houses are saved, how they collect points and how learners are given beds in
 * them, through DatabaseManager and the tables behind it. The helpers build a house, look up its
 * id by name and turn fetched houses and allocations into lines of text, so one comparison covers
 * content and order together. Houses and learners have to be saved before a bed can be allocated,
 * because an allocation refers to both by id. The clock is moved only where the date of an
 * allocation matters.
 */
#include "../finance/FinanceSchoolTest.h"
#include "WelfareFixture.h"
#include "core/welfare/WelfareRecords.h"
#include "support/EngineSentence.h"
#include "support/TextCases.h"

#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// The matron's name is padded so that the stored rows show it trimmed. The default of 40 beds is
// well clear of the minimum of 1 that saving puts in place of 0 or less.
DormitoryRecord house(const QString &name, int capacity = 40, const QString &gender = QString()) {
    DormitoryRecord r;
    r.house_name = name;
    r.gender = gender;
    r.bed_capacity = capacity;
    r.matron_patron = u" Mrs. Achieng "_s;
    return r;
}

// Matches the name as stored, after trimming. A name not found gives 0, which allocateDormitory
// refuses, so a misspelt house fails at the allocation and does not land in another house.
int houseId(const QString &name) {
    for (const DormitoryRecord &r : DatabaseManager::instance()->fetchDormitories().value())
        if (r.house_name == name) return r.id;
    return 0;
}

// One line for each house, as "name occupied/beds points", in the order fetched. The occupied
// count comes with the fetched record and is not worked out here.
QStringList occupancy() {
    QStringList rows;
    for (const DormitoryRecord &r : DatabaseManager::instance()->fetchDormitories().value())
        rows << u"%1 %2/%3 %4pts"_s.arg(r.house_name).arg(r.occupied).arg(r.bed_capacity).arg(r.house_points);
    return rows;
}

QStringList allocations() {
    QStringList rows;
    for (const DormAllocationRecord &r : DatabaseManager::instance()->fetchDormAllocations().value())
        rows << QStringList{r.house_name, r.cubicle, r.bed_no, r.admission_no, r.student_name, r.assigned_at}
                    .join(u'|');
    return rows;
}

} // namespace

// Needed for the record column in the data table below, and placed at global scope because the
// macro specialises a Qt template.
Q_DECLARE_METATYPE(DormitoryRecord)

class DormitoriesTest : public FinanceSchoolTest {
    Q_OBJECT

private slots:
    // A house as stored after a first save and, when "edit" is set, a second save of the
    // stored row with that gender.
    void savedHouseIsCompleted_data() {
        // The edited gender has two kinds of empty: a null QString() means no second save, while
        // u""_s is empty but not null and means a second save with the gender cleared.
        QTest::addColumn<DormitoryRecord>("record");
        QTest::addColumn<QString>("editedGender");
        QTest::addColumn<QString>("stored");
        // On a first save an empty gender becomes "Boys" and 0 beds become 1. The last field,
        // notes, is empty, so the stored line ends in "|".
        QTest::newRow("no gender, no beds")
            << house(u"Kilimanjaro"_s, 0) << QString() << u"Kilimanjaro|Boys|1|Mrs. Achieng|0|"_s;
        QTest::newRow("negative beds, padded name") << house(u"  Elgon House "_s, -3, u" Girls "_s)
                                                    << QString() << u"Elgon House|Girls|1|Mrs. Achieng|0|"_s;
        // The default gender belongs to the first save only: cleared on an edit, it stays empty.
        QTest::newRow("edited with no gender")
            << house(u"Kenya"_s, 40, u"Mixed"_s) << u""_s << u"Kenya||40|Mrs. Achieng|0|"_s;
        QTest::newRow("edited capacity 0 keeps one bed")
            << house(u"Aberdare"_s, 0, u"Girls"_s) << u"Girls"_s << u"Aberdare|Girls|1|Mrs. Achieng|0|"_s;
    }
    void savedHouseIsCompleted() {
        QFETCH(DormitoryRecord, record);
        QFETCH(QString, editedGender);
        QFETCH(QString, stored);
        DatabaseManager *dbm = DatabaseManager::instance();
        QString error;
        QVERIFY2(dbm->saveDormitory(record, &error), qPrintable(error));
        // Has to ask isNull and not isEmpty; otherwise the row that clears the gender would skip
        // its second save and still find "Mixed" stored.
        if (!editedGender.isNull()) {
            QCOMPARE(dbm->fetchDormitories().value().size(), 1);
            DormitoryRecord edited = dbm->fetchDormitories().value().first();
            edited.gender = editedGender;
            // The fetched capacity has already been raised to 1. Putting the original 0 back makes
            // the edit itself go through the minimum.
            edited.bed_capacity = record.bed_capacity;
            QVERIFY2(dbm->saveDormitory(edited, &error), qPrintable(error));
        }
        QCOMPARE(queryRows(u"SELECT house_name, gender, bed_capacity, matron_patron, house_points, notes "
                           "FROM dormitories"_s),
                 QStringList{stored});
    }

    void refusedHouseWritesNothing_data() {
        addTextCases({"name", "reason"},
                     {{"blank name", {u"   "_s, u"House / Dormitory name is required."_s}},
                      {"name taken", {u"Kilimanjaro"_s, u"A house named Kilimanjaro already exists."_s}},
                      {"name taken in another case",
                       {u" KILIMANJARO "_s, u"A house named Kilimanjaro already exists."_s}}});
    }
    void refusedHouseWritesNothing() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        DatabaseManager *dbm = DatabaseManager::instance();
        // Kilimanjaro is there before each case, so the count below stays at 1 only if the refused
        // house was not written.
        QVERIFY(dbm->saveDormitory(house(u"Kilimanjaro"_s)));
        QString error;
        QVERIFY(!dbm->saveDormitory(house(name), &error));
        QVERIFY2(error.contains(sentenceForEngineWords(reason)), qPrintable(error));
        QCOMPARE(rowCount(u"dormitories"_s), 1);
    }

    // Points add as given, below zero too; an edit writes back the points of the record it was
    // made from.
    void housePointsAccumulate() {
        // 3 and -5 leave the house at -2, with no floor at zero.
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->saveDormitory(house(u"Kilimanjaro"_s)));
        const int id = houseId(u"Kilimanjaro"_s);
        QVERIFY(dbm->awardHousePoints(id, 3));
        QVERIFY(dbm->awardHousePoints(id, -5));
        QCOMPARE(occupancy(), QStringList{u"Kilimanjaro 0/40 -2pts"_s});
        // This copy holds -2 points. The award after it brings the row to 8, and saving the copy
        // puts -2 back, so a caller who edits a house has to fetch it afresh to keep later awards.
        const DormitoryRecord stale = dbm->fetchDormitories().value().first();
        QVERIFY(dbm->awardHousePoints(id, 10));
        QVERIFY(dbm->saveDormitory(stale));
        QCOMPARE(occupancy(), QStringList{u"Kilimanjaro 0/40 -2pts"_s});
        // No house by that id: nothing changes, and the statement still ran.
        QVERIFY(dbm->awardHousePoints(id + 7, 4));
        QCOMPARE(occupancy(), QStringList{u"Kilimanjaro 0/40 -2pts"_s});
    }

    // A learner holds one bed: a second allocation moves them, dated the day of the move.
    // Capacity is shown, never enforced.
    void bedsMoveAndOverfill() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->saveDormitory(house(u"Elgon"_s, 2)));
        QVERIFY(dbm->saveDormitory(house(u"Aberdare"_s, 2)));
        const int elgon = houseId(u"Elgon"_s);
        const int aberdare = houseId(u"Aberdare"_s);
        const int amina = addLearner(u"ADM-1"_s, u"Amina Hassan"_s);
        const int brian = addLearner(u"ADM-2"_s, u"Brian Otieno"_s);
        // Chebet's status is "Transferred"; the allocation further down must be accepted all the
        // same.
        const int chebet =
            addLearner(u"ADM-3"_s, u"Chebet Kosgei"_s, u"Grade 8"_s, u"East"_s, u"Transferred"_s);
        QVERIFY(amina && brian && chebet);

        QVERIFY(dbm->allocateDormitory(amina, elgon, u" C2 "_s, u" 14 "_s));
        QVERIFY(dbm->allocateDormitory(brian, elgon, u"C1"_s, u"3"_s));
        // The clock moves between Amina's first bed and her second, so the date in the final list
        // can only come from the move.
        Clock::pin(QDateTime(QDate(2026, 3, 9), QTime(8, 0)));
        QVERIFY(dbm->allocateDormitory(amina, aberdare, u"A1"_s, u"7"_s));
        // Three allocations, two rows: Amina's second bed took the place of her first.
        QCOMPARE(rowCount(u"dorm_allocations"_s), 2);
        // Two more into a house of two beds: both taken, a learner who left among them.
        QVERIFY(dbm->allocateDormitory(brian, aberdare, u"A1"_s, u"7"_s));
        QVERIFY(dbm->allocateDormitory(chebet, aberdare, u"A1"_s, u"8"_s));

        // Aberdare shows 3 of 2 beds, and Elgon drops to 0 once both its learners have moved out.
        // Amina and Brian share cubicle A1, bed 7, so a bed already taken is not refused either.
        QCOMPARE(occupancy(), (QStringList{u"Aberdare 3/2 0pts"_s, u"Elgon 0/2 0pts"_s}));
        QCOMPARE(allocations(), (QStringList{u"Aberdare|A1|7|ADM-1|Amina Hassan|2026-03-09"_s,
                                             u"Aberdare|A1|7|ADM-2|Brian Otieno|2026-03-09"_s,
                                             u"Aberdare|A1|8|ADM-3|Chebet Kosgei|2026-03-09"_s}));
    }

    // The order is house, then cubicle, then learner name; the bed number does not count. In
    // Aberdare, cubicle A puts Otieno first, then in B Amina with bed 2 comes before Zuri with bed
    // 1.
    void allocationOrder() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->saveDormitory(house(u"Elgon"_s)));
        QVERIFY(dbm->saveDormitory(house(u"Aberdare"_s)));
        const int zuri = addLearner(u"ADM-1"_s, u"Zuri Mwangi"_s);
        const int amina = addLearner(u"ADM-2"_s, u"Amina Hassan"_s);
        const int otieno = addLearner(u"ADM-3"_s, u"Otieno Ouma"_s);
        QVERIFY(dbm->allocateDormitory(zuri, houseId(u"Aberdare"_s), u"B"_s, u"1"_s));
        QVERIFY(dbm->allocateDormitory(amina, houseId(u"Aberdare"_s), u"B"_s, u"2"_s));
        QVERIFY(dbm->allocateDormitory(otieno, houseId(u"Aberdare"_s), u"A"_s, u"3"_s));
        // An empty cubicle and bed are accepted. Baraka still comes last, because the house
        // outranks the cubicle; sorted by cubicle first, the empty one would lead.
        QVERIFY(dbm->allocateDormitory(addLearner(u"ADM-4"_s, u"Baraka Kip"_s), houseId(u"Elgon"_s), u""_s,
                                       u""_s));
        QStringList names;
        for (const DormAllocationRecord &r : dbm->fetchDormAllocations().value())
            names << r.student_name;
        QCOMPARE(names,
                 (QStringList{u"Otieno Ouma"_s, u"Amina Hassan"_s, u"Zuri Mwangi"_s, u"Baraka Kip"_s}));
    }

    void allocationNeedsLearnerAndHouse_data() {
        // Id 0 means nothing was selected and is refused with a sentence of its own. Id 99 looks
        // valid but belongs to no row, so the foreign key refuses it.
        QTest::addColumn<int>("learner");
        QTest::addColumn<int>("house");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no learner") << 0 << 1 << u"Select both a learner and a dormitory house."_s;
        QTest::newRow("no house") << 1 << 0 << u"Select both a learner and a dormitory house."_s;
        QTest::newRow("unknown house") << 1 << 99 << u"FOREIGN KEY constraint failed"_s;
        QTest::newRow("unknown learner") << 99 << 1 << u"FOREIGN KEY constraint failed"_s;
    }
    void allocationNeedsLearnerAndHouse() {
        QFETCH(int, learner);
        QFETCH(int, house);
        QFETCH(QString, reason);
        DatabaseManager *dbm = DatabaseManager::instance();
        // The fetched int named house hides the helper of that name inside this function, so the
        // helper is reached through the global scope.
        QVERIFY(dbm->saveDormitory(::house(u"Elgon"_s)));
        // The table above uses 1 for the known learner and the known house, so the learner's id is
        // pinned here; Elgon is the first house saved.
        QCOMPARE(addLearner(u"ADM-1"_s, u"Amina Hassan"_s), 1);
        QString error;
        QVERIFY(!dbm->allocateDormitory(learner, house, u"A"_s, u"1"_s, &error));
        // The reason passes through the same translation in every case, so one check serves both
        // the plain sentences and the engine's words.
        QVERIFY2(error.contains(sentenceForEngineWords(reason)), qPrintable(error));
        QCOMPARE(rowCount(u"dorm_allocations"_s), 0);
    }
};

QTEST_GUILESS_MAIN(DormitoriesTest)
#include "tst_dormitories.moc"
