/*
 * Exercises bus routes from saving them, through placing riders, to billing a term's fee, by way
 * of saveTransportRoute, allocateTransport and billTransportRoute. A route has to be saved before
 * routeId can find it, and riders need an allocation before a bill reaches them. Billing writes
 * invoices into fee_transactions, so the checks read that table, the audit log and the learners'
 * balances. The return value is the number of invoices written, while the error text separates a
 * refusal from having nothing to bill. Triggers and renamed tables bring about the failures.
 */
#include "../finance/FinanceSchoolTest.h"
#include "WelfareFixture.h"

#include "core/security/AccessPolicy.h"
#include "core/welfare/WelfareRecords.h"
#include "support/AuditChain.h"
#include "support/EngineSentence.h"
#include "support/TextCases.h"
#include "support/TestDatabase.h"

#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// The registration is padded on purpose, so that a saved route shows whether it was trimmed. The
// id keeps its default, which makes a save add a route; edits in these tests start from a fetched
// record instead.
TransportRouteRecord route(const QString &name, qint64 fee, const QString &status = QString()) {
    TransportRouteRecord r;
    r.route_name = name;
    r.vehicle_reg = u" KDA 123X "_s;
    r.driver_name = u"Peter Kamau"_s;
    r.term_fee = shillings(fee);
    r.status = status;
    return r;
}

// Compares the name exactly, capitals included, and gives 0 when no route matches;
// allocateTransport refuses that 0, so a misspelt name shows up early.
int routeId(const QString &name) {
    for (const TransportRouteRecord &r : DatabaseManager::instance()->fetchTransportRoutes().value())
        if (r.route_name == name) return r.id;
    return 0;
}

// "route riders" of each route in the route list.
QStringList riderCounts() {
    // Keeps the order in which the routes are fetched, so a comparison checks that order along
    // with the counts.
    QStringList counts;
    for (const TransportRouteRecord &r : DatabaseManager::instance()->fetchTransportRoutes().value())
        counts << u"%1 %2"_s.arg(r.route_name).arg(r.riders);
    return counts;
}

// The transport invoices as "admission|amount|votehead|method|reference|term|year|receipt".
QStringList invoices() {
    // Sorted by the row id, so the lines stand in the order in which the invoices were written;
    // amounts are printed with two decimals to compare as text.
    return queryRows(u"SELECT s.admission_no, printf('%.2f', f.amount), f.votehead, f.payment_method, "
                     "f.reference_code, f.term, f.academic_year, f.receipt_no FROM fee_transactions f JOIN "
                     "students s ON s.id = f.student_id ORDER BY f.id"_s);
}

} // namespace

// Three learners are enough for the cases here: one who is billed, one who is refused or has
// stopped riding, and one on another route.
class TransportTest : public FinanceSchoolTest {
    Q_OBJECT

    int m_amina = 0;
    int m_brian = 0;
    int m_chebet = 0;

    void fillSchool() override {
        m_amina = addLearner(u"ADM-1"_s, u"Amina Hassan"_s);
        m_brian = addLearner(u"ADM-2"_s, u"Brian Otieno"_s);
        m_chebet = addLearner(u"ADM-3"_s, u"Chebet Kosgei"_s);
        QVERIFY(m_amina && m_brian && m_chebet);
    }

private slots:
    void savedRouteIsCompleted_data() {
        QTest::addColumn<qint64>("fee");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("stored");
        // A null status means that none was given, and it becomes "Active".
        QTest::newRow("free route, no status") << qint64(0) << QString() << u"KDA 123X|0.00|Active"_s;
        QTest::newRow("fee kept, padded status")
            << qint64(12000) << u" Suspended "_s << u"KDA 123X|12000.00|Suspended"_s;
        // Blanks are a given status, trimmed to an empty text; they are not replaced by "Active"
        // as a null one is.
        QTest::newRow("blank status") << qint64(0) << u"  "_s << u"KDA 123X|0.00|"_s;
    }
    void savedRouteIsCompleted() {
        QFETCH(qint64, fee);
        QFETCH(QString, status);
        QFETCH(QString, stored);
        DatabaseManager *dbm = DatabaseManager::instance();
        QString error;
        QVERIFY2(dbm->saveTransportRoute(route(u" North Route "_s, fee, status), &error), qPrintable(error));
        // An edit completes the record by the same rules.
        TransportRouteRecord edited = dbm->fetchTransportRoutes().value().value(0);
        // Also guards the edit below: an empty list would yield a default record here, and its
        // empty name fails this check.
        QCOMPARE(edited.route_name, u"North Route"_s);
        // The raw fee and padded status are put back so that the edit has the same tidying to do
        // as the first save.
        edited.term_fee = shillings(fee);
        edited.status = status;
        QVERIFY2(dbm->saveTransportRoute(edited, &error), qPrintable(error));
        // A single row in the answer shows that the second save changed the route and did not add
        // another.
        QCOMPARE(queryRows(u"SELECT vehicle_reg, printf('%.2f', term_fee), status FROM transport_routes"_s),
                 QStringList{stored});
    }

    void refusedRouteWritesNothing_data() {
        addTextCases({"name", "reason"},
                     {{"blank name", {u" \t "_s, u"Bus route name is required."_s}},
                      {"name taken", {u"North Route"_s, u"A route named North Route already exists."_s}},
                      {"name taken in another case",
                       {u"north route"_s, u"A route named North Route already exists."_s}}});
    }
    void refusedRouteWritesNothing() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->saveTransportRoute(route(u"North Route"_s, 100)));
        QString error;
        // "north route" clashes with "North Route": names are compared without regard to case, and
        // the refusal shows the stored spelling.
        QVERIFY(!dbm->saveTransportRoute(route(name, 100), &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QCOMPARE(rowCount(u"transport_routes"_s), 1);
    }

    // A rider rides one route: moving them keeps one row, active again, and the counts follow.
    void ridersMoveBetweenRoutes() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->saveTransportRoute(route(u"Westlands"_s, 100)));
        QVERIFY(dbm->saveTransportRoute(route(u"Eastleigh"_s, 100)));
        const int west = routeId(u"Westlands"_s);
        const int east = routeId(u"Eastleigh"_s);
        // Without a trip mode the rider gets "Both Ways", and the stop is trimmed to "Sarit"; both
        // are seen in the list further down.
        QVERIFY(dbm->allocateTransport(m_brian, west, QString(), u" Sarit "_s));
        QVERIFY(dbm->allocateTransport(m_amina, west, u"Morning Pickup"_s, u"Mall"_s));
        QVERIFY(dbm->allocateTransport(m_chebet, west, u"Evening Dropoff"_s, u"Stage 4"_s));
        // Stopping a rider is done by SQL, which leaves the allocation in place with active = 0.
        QVERIFY(exec(m_school->db(),
                     u"UPDATE transport_allocations SET active = 0 WHERE student_id = %1"_s.arg(m_chebet)));
        // Remembered to prove later that a move changes this row and does not replace it.
        const int rowId =
            scalar(m_school->db(),
                   u"SELECT id FROM transport_allocations WHERE student_id = %1"_s.arg(m_chebet))
                .toInt();

        // Three were placed on Westlands and one has stopped, which leaves 2. Eastleigh is listed
        // with 0, and first although it was saved second.
        QCOMPARE(riderCounts(), (QStringList{u"Eastleigh 0"_s, u"Westlands 2"_s}));

        // Moving Chebet also makes her active again. Her trip mode of blanks is stored empty: the
        // "Both Ways" default is for a null one.
        QVERIFY(dbm->allocateTransport(m_chebet, east, u"  "_s, QString()));
        QCOMPARE(riderCounts(), (QStringList{u"Eastleigh 1"_s, u"Westlands 2"_s}));
        QStringList riders;
        for (const TransportAllocationRecord &r : dbm->fetchTransportAllocations().value())
            riders << QStringList{r.route_name, r.student_name, r.trip_mode, r.stop_point,
                                  r.active ? u"on"_s : u"off"_s}
                          .join(u'|');
        // Sorted by route and then by learner: Amina stands before Brian although he was placed
        // first.
        QCOMPARE(riders, (QStringList{u"Eastleigh|Chebet Kosgei|||on"_s,
                                      u"Westlands|Amina Hassan|Morning Pickup|Mall|on"_s,
                                      u"Westlands|Brian Otieno|Both Ways|Sarit|on"_s}));
        QCOMPARE(scalar(m_school->db(),
                        u"SELECT id FROM transport_allocations WHERE student_id = %1"_s.arg(m_chebet))
                     .toInt(),
                 rowId);

        QString error;
        // A zero for either choice is caught before the database is asked, and both get the same
        // sentence.
        QVERIFY(!dbm->allocateTransport(0, east, QString(), QString(), &error));
        QCOMPARE(error, u"Select both a learner and a bus route."_s);
        QVERIFY(!dbm->allocateTransport(m_amina, 0, QString(), QString(), &error));
        QCOMPARE(error, u"Select both a learner and a bus route."_s);
        // 99 is a choice, though of no route, so it passes that check and it is the foreign key
        // that refuses it.
        QVERIFY(!dbm->allocateTransport(m_amina, 99, QString(), QString(), &error));
        QVERIFY2(error.contains(sentenceForEngineWords(u"FOREIGN KEY constraint failed"_s)),
                 qPrintable(error));
    }

    // Each active rider is invoiced once per route, term and year, through the ledger's
    // numbering; a second run bills nobody and says nothing.
    void routeIsBilledOncePerTerm() {
        DatabaseManager *dbm = DatabaseManager::instance();
        // Two routes saved first give the billed one the id 3, so the reference BUS-3 can be seen
        // to come from the route's id.
        QVERIFY(dbm->saveTransportRoute(route(u"Karen"_s, 100)));
        QVERIFY(dbm->saveTransportRoute(route(u"Langata"_s, 100)));
        QVERIFY(dbm->saveTransportRoute(route(u"North Route"_s, 12000)));
        const int north = routeId(u"North Route"_s);
        QCOMPARE(north, 3);
        QVERIFY(dbm->allocateTransport(m_amina, north, QString(), QString()));
        QVERIFY(dbm->allocateTransport(m_brian, north, QString(), QString()));
        QVERIFY(dbm->allocateTransport(m_chebet, routeId(u"Karen"_s), QString(), QString()));
        // With the counter at 41 the next invoice is number 42, printed with four digits as
        // INV-2026-0042.
        QVERIFY(setLedgerCounter(41));

        QString error;
        // The term is padded here and stored as "Term 2"; the second run below, with the clean
        // text, must recognise it as the same term.
        QCOMPARE(dbm->billTransportRoute(north, u" Term 2 "_s, u"2026"_s, &error), 2);
        QCOMPARE(error, QString());
        QCOMPARE(
            invoices(),
            (QStringList{
                u"ADM-1|12000.00|Transport (North Route)|Transport Billing|BUS-3|Term 2|2026|INV-2026-0042"_s,
                u"ADM-2|12000.00|Transport (North Route)|Transport Billing|BUS-3|Term 2|2026|INV-2026-0043"_s}));
        // With nobody signed in the invoices are recorded by "Bursar", while the audit entry below
        // names "system".
        QCOMPARE(queryRows(u"SELECT DISTINCT tx_type, tx_date, recorded_by FROM fee_transactions"_s),
                 QStringList{u"INVOICE|2026-03-01|Bursar"_s});
        QCOMPARE(auditCount(u"FINANCE_INVOICE"_s), 2);
        QCOMPARE(lastAuditEntry(),
                 u"FINANCE_INVOICE|INV-2026-0043 KES 12000.00 (Transport Billing)|system"_s);
        QCOMPARE(dbm->fetchStudentById(m_amina).value().balance, shillings(12000));

        // Zero with an empty error is the answer for "nothing left to bill"; a refusal also
        // returns zero but gives its reason.
        QCOMPARE(dbm->billTransportRoute(north, u"Term 2"_s, u"2026"_s, &error), 0);
        QCOMPARE(error, QString());
        // Another term is another bill.
        QCOMPARE(dbm->billTransportRoute(north, u"Term 3"_s, u"2026"_s, &error), 2);

        // The rule follows the route itself, by its id, and the rider's route: a renamed route
        // bills nobody again, and a rider's new route bills them.
        TransportRouteRecord renamed = dbm->fetchTransportRoutes().value().last();
        // The list is in name order, so the last of Karen, Langata and North Route is the one to
        // rename.
        renamed.route_name = u"North Express"_s;
        QVERIFY(dbm->saveTransportRoute(renamed));
        QCOMPARE(routeId(u"North Express"_s), north);
        // The earlier invoices still say "Transport (North Route)", so a search by the votehead
        // would miss them and bill the riders twice.
        QCOMPARE(dbm->billTransportRoute(north, u"Term 2"_s, u"2026"_s, &error), 0);
        QCOMPARE(error, QString());
        QVERIFY(dbm->allocateTransport(m_amina, routeId(u"Karen"_s), QString(), QString()));
        // Amina, who has just moved, and Chebet, who was there from the start, make 2.
        QCOMPARE(dbm->billTransportRoute(routeId(u"Karen"_s), u"Term 2"_s, u"2026"_s, &error), 2);
        // Amina now has North Route for Term 2 and Term 3 and Karen for Term 2. Brian stayed and
        // owes 2 x 12000 = 24000.
        QCOMPARE(ledgerRows(u"student_id = %1"_s.arg(m_amina)), 3);
        QCOMPARE(dbm->fetchStudentById(m_brian).value().balance, shillings(24000));
        QVERIFY(auditChainIntact());
    }

    // A route's fee raised after the term was billed: the next run bills each rider the
    // difference once, under a votehead that says so, and a run after it bills nobody; a fee
    // lowered bills nobody.
    void raisedFeeBillsTheDifference() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->saveTransportRoute(route(u"North Route"_s, 1200)));
        const int north = routeId(u"North Route"_s);
        QVERIFY(dbm->allocateTransport(m_amina, north, QString(), QString()));
        QString error;
        QCOMPARE(dbm->billTransportRoute(north, u"Term 2"_s, u"2026"_s, &error), 1);
        // Brian joins after the first run, so the second one meets a rider partly billed and a
        // rider not billed at all.
        QVERIFY(dbm->allocateTransport(m_brian, north, QString(), QString()));
        TransportRouteRecord raised = dbm->fetchTransportRoutes().value().first();
        raised.term_fee = shillings(12000);
        QVERIFY(dbm->saveTransportRoute(raised));
        // Amina has paid for 1200 of the new 12000 in her first invoice and is billed the other
        // 10800; Brian gets the full 12000 under the plain votehead.
        QCOMPARE(dbm->billTransportRoute(north, u"Term 2"_s, u"2026"_s, &error), 2);
        QCOMPARE(error, QString());
        // Leaves out the first invoice, the 1200 billed before the fee went up.
        QCOMPARE(invoices().mid(1),
                 (QStringList{u"ADM-1|10800.00|Transport (North Route) (difference)|Transport Billing|BUS-1|"
                              "Term 2|2026|INV-2026-0002"_s,
                              u"ADM-2|12000.00|Transport (North Route)|Transport Billing|BUS-1|Term 2|2026|"
                              "INV-2026-0003"_s}));
        // Amina's two invoices add up to 1200 + 10800 = 12000, the present fee, so there is no
        // difference left.
        QCOMPARE(dbm->billTransportRoute(north, u"Term 2"_s, u"2026"_s, &error), 0);
        raised.term_fee = shillings(9000);
        QVERIFY(dbm->saveTransportRoute(raised));
        // A fee of 9000 lies 3000 below what was billed; no credit is written, and the balance
        // stays at 12000.
        QCOMPARE(dbm->billTransportRoute(north, u"Term 2"_s, u"2026"_s, &error), 0);
        QCOMPARE(dbm->fetchStudentById(m_amina).value().balance, shillings(12000));
    }

    void emptyTermAndYearComeFromSettings_data() {
        // Null strings leave the settings out altogether, and the bill then falls back to Term 1
        // and 2026.
        addTextCases({"term", "year", "billed"}, {{"nothing set", {QString(), QString(), u"Term 1|2026"_s}},
                                                  {"settings", {u"Term 2"_s, u"2027"_s, u"Term 2|2027"_s}}});
    }
    void emptyTermAndYearComeFromSettings() {
        QFETCH(QString, term);
        QFETCH(QString, year);
        QFETCH(QString, billed);
        DatabaseManager *dbm = DatabaseManager::instance();
        // Clears both settings first, so that the first row really runs without them whatever the
        // school started with.
        QVERIFY(exec(m_school->db(),
                     u"DELETE FROM school_settings WHERE key IN ('current_term', 'academic_year')"_s));
        if (!term.isNull()) QVERIFY(schoolSetting(u"current_term"_s, term));
        if (!year.isNull()) QVERIFY(schoolSetting(u"academic_year"_s, year));
        QVERIFY(dbm->saveTransportRoute(route(u"Karen"_s, 100)));
        QVERIFY(dbm->allocateTransport(m_amina, routeId(u"Karen"_s), QString(), QString()));
        // A term of blanks and a null year are both treated as not given.
        QCOMPARE(dbm->billTransportRoute(routeId(u"Karen"_s), u"  "_s, QString()), 1);
        QCOMPARE(queryRows(u"SELECT term, academic_year FROM fee_transactions"_s), QStringList{billed});
    }

    void billingRefusals_data() {
        QTest::addColumn<QString>("routeName");
        QTest::addColumn<qint64>("fee");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("inactiveRider");
        // The null route name tells the test to save no route and to bill an id that does not
        // exist.
        QTest::newRow("unknown route") << QString() << qint64(0) << u"Transport route not found."_s << false;
        // This route has no riders either, so its reason also shows that the fee is checked before
        // the riders are looked up.
        QTest::newRow("no fee") << u"Karen"_s << qint64(0) << u"Route term fee must be greater than zero."_s
                                << false;
        // Having nobody to bill is no refusal: the count is 0 and the error stays empty.
        QTest::newRow("no riders") << u"Langata"_s << qint64(9000) << QString() << false;
        QTest::newRow("only a rider who stopped riding") << u"Langata"_s << qint64(9000) << QString() << true;
    }
    void billingRefusals() {
        QFETCH(QString, routeName);
        QFETCH(qint64, fee);
        QFETCH(QString, reason);
        QFETCH(bool, inactiveRider);
        DatabaseManager *dbm = DatabaseManager::instance();
        // A second route with a fee and an active rider stands by, so a bill that strayed to the
        // wrong route would show up as a ledger row.
        QVERIFY(dbm->saveTransportRoute(route(u"Other"_s, 500)));
        QVERIFY(dbm->allocateTransport(m_amina, routeId(u"Other"_s), QString(), QString()));
        int id = 42;
        if (!routeName.isNull()) {
            QVERIFY(dbm->saveTransportRoute(route(routeName, fee)));
            id = routeId(routeName);
        }
        if (inactiveRider) {
            QVERIFY(dbm->allocateTransport(m_brian, id, QString(), QString()));
            QVERIFY(
                exec(m_school->db(),
                     u"UPDATE transport_allocations SET active = 0 WHERE student_id = %1"_s.arg(m_brian)));
        }
        QString error;
        QCOMPARE(dbm->billTransportRoute(id, u"Term 1"_s, u"2026"_s, &error), 0);
        QCOMPARE(error, reason);
        QCOMPARE(ledgerRows(), 0);
    }

    // One rider's invoice refused leaves the others billed and that rider for the next run; a
    // failure of the database part-way bills nobody.
    void billingFailures() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->saveTransportRoute(route(u"Karen"_s, 100)));
        const int karen = routeId(u"Karen"_s);
        for (int learner : {m_amina, m_brian, m_chebet})
            QVERIFY(dbm->allocateTransport(learner, karen, QString(), QString()));

        // Aborts the insert for Brian alone, whichever invoice in the run is his.
        QVERIFY(exec(m_school->db(),
                     u"CREATE TRIGGER refuse_brian BEFORE INSERT ON fee_transactions WHEN "
                     "NEW.student_id = %1 BEGIN SELECT RAISE(ABORT, 'Brian is exempt'); END"_s.arg(m_brian)));
        QString error;
        // A count above zero can come with an error: Amina and Chebet are billed, and the text
        // tells of the third. A caller has to look at both.
        QCOMPARE(dbm->billTransportRoute(karen, u"Term 1"_s, u"2026"_s, &error), 2);
        QVERIFY2(error.contains(engineSentence(EngineTrouble::Other)), qPrintable(error));
        QVERIFY(exec(m_school->db(), u"DROP TRIGGER refuse_brian"_s));
        error.clear();
        // The two already billed are skipped and Brian is the 1, so a partly failed run is mended
        // by running it again.
        QCOMPARE(dbm->billTransportRoute(karen, u"Term 1"_s, u"2026"_s, &error), 1);
        QCOMPARE(error, QString());

        // The first Term 2 invoice can still be logged; once two are in the table, the write to
        // the audit log fails.
        QVERIFY(exec(m_school->db(),
                     u"CREATE TRIGGER full_trail BEFORE INSERT ON audit_logs WHEN "
                     "(SELECT COUNT(*) FROM fee_transactions WHERE term = 'Term 2') >= 2 BEGIN "
                     "SELECT RAISE(ABORT, 'the trail is full'); END"_s));
        QCOMPARE(dbm->billTransportRoute(karen, u"Term 2"_s, u"2026"_s, &error), 0);
        QVERIFY2(error.contains(engineSentence(EngineTrouble::Other)), qPrintable(error));
        // The first invoice had gone through and is gone as well: the run is undone as a whole, so
        // no invoice stays without its audit entry.
        QCOMPARE(ledgerRows(u"term = 'Term 2'"_s), 0);
        QVERIFY(exec(m_school->db(), u"DROP TRIGGER full_trail"_s));
        // All three are billed now, so the undone run left nothing behind that marks a rider as
        // done.
        QCOMPARE(dbm->billTransportRoute(karen, u"Term 2"_s, u"2026"_s, &error), 3);
        QVERIFY(auditChainIntact());

        // A route that could not be read is said as such, never as a route that is not there.
        QVERIFY(exec(m_school->db(), u"ALTER TABLE transport_routes RENAME TO away"_s));
        // Has to be registered before the call that logs the warning; the test would also fail if
        // the warning never came.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"no such table"_s));
        error.clear();
        // The result is held until the table has its name back, so a failing check cannot leave it
        // renamed.
        const int unreadRoute = dbm->billTransportRoute(karen, u"Term 3"_s, u"2026"_s, &error);
        QVERIFY(exec(m_school->db(), u"ALTER TABLE away RENAME TO transport_routes"_s));
        QCOMPARE(unreadRoute, 0);
        QVERIFY2(error.contains(sentenceForEngineWords(u"no such table"_s)), qPrintable(error));
        QCOMPARE(ledgerRows(u"term = 'Term 3'"_s), 0);
    }

    // A route's term bill reaches the Active learners with a bus place only: one transferred
    // with the place still set is billed by nobody. A teacher's bill reaches only the riders of
    // their classes, checked by the writer itself: a teacher of no class bills nobody and is
    // told why, a class teacher bills her own riders and leaves the others to the bursar.
    void routeBillReachesWhomItMay() {
        DatabaseManager *dbm = DatabaseManager::instance();
        // In Grade 6 East, outside the class of the teacher added below.
        const int sixth = addLearner(u"ADM-6"_s, u"Faith Wairimu"_s, u"Grade 6"_s, u"East"_s);
        const int left = addLearner(u"ADM-7"_s, u"Gone Away"_s);
        QVERIFY(sixth > 0 && left > 0);
        QVERIFY(dbm->saveTransportRoute(route(u"Karen"_s, 11000)));
        const int karen = routeId(u"Karen"_s);
        for (int rider : {m_amina, sixth, left})
            QVERIFY(dbm->allocateTransport(rider, karen, QString(), QString()));
        // Changes the learner's status and leaves the bus allocation active, so the status alone
        // has to keep this learner from being billed.
        QVERIFY(
            exec(m_school->db(), u"UPDATE students SET status = 'Transferred' WHERE id = %1"_s.arg(left)));
        // The class given here ties the login name "jachieng" to Grade 7 (North), and the writer
        // is expected to find it from the signed-in user.
        QVERIFY(addStaff(u"S1"_s, u"Jane Achieng"_s, u"jachieng"_s, u"Grade 7 (North)"_s) > 0);

        QString error;
        dbm->setCurrentUser(userWith(u"Teacher"_s, u"nobody"_s, u"No Class"_s));
        QCOMPARE(dbm->billTransportRoute(karen, u"Term 1"_s, u"2026"_s, &error), 0);
        // Two, not three: the transferred learner is not counted among those still to be billed.
        QCOMPARE(error, u"The 2 rider(s) of this route still to be billed for Term 1 2026 are not in your "
                        "classes; none was billed."_s);
        QCOMPARE(ledgerRows(), 0);

        error.clear();
        // The role is in lower case this time and must still limit the bill to her classes.
        dbm->setCurrentUser(userWith(u"teacher"_s, u"jachieng"_s, u"Jane Achieng"_s));
        QCOMPARE(dbm->billTransportRoute(karen, u"Term 1"_s, u"2026"_s, &error), 1);
        // Riders outside her classes are passed over in silence as long as she has billed at least
        // one.
        QCOMPARE(error, QString());
        QCOMPARE(queryRows(u"SELECT student_id FROM fee_transactions"_s),
                 QStringList{QString::number(m_amina)});

        dbm->setCurrentUser(userWith(u"Bursar"_s, u"bursar"_s, u"Jane Wambui"_s));
        // Amina already has her invoice, so Faith is the one left for the bursar.
        QCOMPARE(dbm->billTransportRoute(karen, u"Term 1"_s, u"2026"_s, &error), 1);
        QCOMPARE(ledgerRows(u"student_id = %1"_s.arg(sixth)), 1);
        QCOMPARE(ledgerRows(u"student_id = %1"_s.arg(left)), 0);
        QCOMPARE(dbm->billTransportRoute(karen, u"Term 1"_s, u"2026"_s, &error), 0);
        QCOMPARE(ledgerRows(), 2);
    }

    void storeOnlyRoleBillsNobody() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->saveTransportRoute(route(u"Karen"_s, 100)));
        QVERIFY(dbm->allocateTransport(m_amina, routeId(u"Karen"_s), QString(), QString()));
        dbm->setCurrentUser(userWith(u"Storekeeper"_s, u"store"_s, u"Store Keeper"_s));
        QString error;
        // The rider and the fee are in order, so the role is the one thing that can stop this
        // bill; the bursar's run below bills the same rider.
        QCOMPARE(dbm->billTransportRoute(routeId(u"Karen"_s), u"Term 1"_s, u"2026"_s, &error), 0);
        QCOMPARE(error, AccessPolicy::feesRefusal(u"Storekeeper"_s));
        QCOMPARE(ledgerRows(), 0);
        // A bursar signs the invoices with their own name.
        dbm->setCurrentUser(userWith(u"Bursar"_s, u"bursar"_s, u"Jane Wambui"_s));
        QCOMPARE(dbm->billTransportRoute(routeId(u"Karen"_s), u"Term 1"_s, u"2026"_s, &error), 1);
        // The signed-in name replaces the plain "Bursar" recorded when nobody is signed in.
        QCOMPARE(queryRows(u"SELECT recorded_by FROM fee_transactions"_s), QStringList{u"Jane Wambui"_s});
    }
};

// No GUI is needed here either, and the moc output has to be included after the class it belongs
// to.
QTEST_GUILESS_MAIN(TransportTest)
#include "tst_transport.moc"
