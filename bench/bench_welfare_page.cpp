// The boarding and welfare page on a boarding school of 3,000 learners (1,500 boarders in 20
// houses, 500 bus riders on 10 routes, 20,000 sickbay visits, 5,000 discipline cases, 1,500 club
// memberships, 2,000 tagged assets, 5,000 pocket-money entries) with 60,000 fee rows, drawn
// offscreen at 1366 x 768. For each tab on screen: the page's refresh, as the main window runs it
// each time the page is shown (it reads the tab on screen), against raw SQLite reading the rows
// and figures that tab shows on the same connection (a page of them where the tab pages); then
// the same refresh with the repaint that follows it.

#include "bench/BenchSupport.h"
#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"
#include "core/util/Clock.h"
#include "core/welfare/WelfareRecords.h"
#include "ui/pages/welfare/CampusWelfarePage.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

using namespace quellora;
using namespace quellora::bench;

namespace {

// These counts serve twice in seed(): as the number of parent rows inserted with ids from 1, and
// as the divisor that spreads allocations over them. 1 + i % kHouses gives 1 to 20, exactly the
// house ids that exist, so a changed count keeps both sides in step.
constexpr int kHouses = 20;
constexpr int kRoutes = 10;
constexpr int kClubs = 20;

// Fills the school in dependency order: learners first, then registers whose rows point at them,
// then fee rows, the commit and the analysis. The first failure returns false and skips what would
// follow, the commit included. The caller must pass at least one learner, because rows are spread
// with i % learners. QSqlDatabase is a handle, so the by-value parameter still works on the
// caller's connection.
bool seed(QSqlDatabase db, int learners, int boarders, int feeRows) {
    SchoolSeeder seeder(db);
    for (int id = 1; id <= learners; ++id) {
        Learner learner = schoolLearner(id);
        // Boarders are the ids 1 to boarders, with no gaps. The dormitory allocations and the
        // pocket-money entries count over the same range, so a change to this split has to be made
        // there too.
        learner.boarding = id <= boarders ? QStringLiteral("Boarding") : QStringLiteral("Day Scholar");
        if (!seeder.addLearner(learner)) return false;
    }
    // Prepares one statement and executes it count times with i running from 1, so i can double as
    // a row id. The list that values returns must follow the order of the question marks, as
    // binding is by position. A count of 0 inserts nothing and still returns true, which is what a
    // run without boarders needs.
    const auto run = [&db](const QString &sql, int count, const std::function<QVariantList(int)> &values) {
        QSqlQuery query(db);
        query.prepare(sql);
        for (int i = 1; i <= count; ++i) {
            for (const QVariant &value : values(i))
                query.addBindValue(value);
            if (!query.exec()) return false;
        }
        return true;
    };
    // Wraps a row number onto an existing learner id. With 3,000 learners, row 1 goes to learner
    // 2, row 2999 to learner 3000 and row 3000 to learner 1. The 20,000 sickbay visits thus come
    // to 6 or 7 a learner.
    const auto learner = [learners](int i) { return 1 + i % learners; };
    // The && chain stops at the first insert that fails. Its order matters: houses, routes and
    // clubs go in before the allocations and memberships that carry their ids.
    const bool registers =
        run(QStringLiteral("INSERT INTO dormitories (id, house_name, gender, bed_capacity, matron_patron, "
                           "house_points, notes) VALUES (?, ?, 'Mixed', 80, 'Matron Wanjiku', 0, '')"),
            kHouses,
            [](int h) {
                // Padding to two digits makes text order equal number order: "House 02" sorts
                // before "House 10", where "House 2" would sort after it. The tab's queries order
                // by this name.
                return QVariantList{h, QStringLiteral("House %1").arg(h, 2, 10, QLatin1Char('0'))};
            }) &&
        run(QStringLiteral("INSERT INTO dorm_allocations (student_id, dormitory_id, cubicle, bed_no, "
                           "assigned_at) VALUES (?, ?, 'Cube A', ?, '2026-01-10')"),
            boarders,
            [](int i) {
                // Learner i gets a bed in house 1 + i % 20, so 1,500 boarders make 75 a house,
                // within the capacity of 80 inserted above. Bed numbers run on across the houses
                // and never repeat.
                return QVariantList{i, 1 + i % kHouses, QStringLiteral("Bed %1").arg(i)};
            }) &&
        run(QStringLiteral(
                "INSERT INTO transport_routes (id, route_name, vehicle_reg, driver_name, driver_phone, "
                "pickup_zones, term_fee, insurance_expiry, inspection_expiry) VALUES (?, ?, 'KDL 412B', "
                "'Juma Mwangi', '0711222333', 'Kahawa Sukari, Membley', 9500, '2026-12-01', '2026-04-01')"),
            kRoutes,
            [](int i) {
                return QVariantList{i, QStringLiteral("RT-%1").arg(i, 2, 10, QLatin1Char('0'))};
            }) &&
        run(QStringLiteral(
                "INSERT INTO transport_allocations (student_id, route_id, stop_point) VALUES (?, ?, "
                "'Stage')"),
            std::min(500, learners),
            [](int i) {
                // Here i is itself the learner id, hence the count capped at the number of
                // learners. 500 riders over 10 routes make 50 a route.
                return QVariantList{i, 1 + i % kRoutes};
            }) &&
        run(QStringLiteral(
                "INSERT INTO sickbay_visits (student_id, visit_date, symptoms, diagnosis, treatment_given, "
                "referred_hospital, parent_notified, recorded_by, status) VALUES (?, ?, 'Fever, headache', "
                "'Suspected malaria', 'Paracetamol 500mg', ?, 1, 'Nurse Atieno', 'Treated')"),
            20000,
            [&learner](int i) {
                // Days run from 01 to 28, so each date exists in February. Every fortieth visit is
                // a referral, 500 out of 20,000, which gives the tab's referral figure something
                // to count.
                return QVariantList{learner(i),
                                    QStringLiteral("2026-02-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                                    i % 40 == 0 ? 1 : 0};
            }) &&
        run(QStringLiteral(
                "INSERT INTO discipline_records (student_id, incident_date, category, severity, "
                "description, action_taken, status, recorded_by) VALUES (?, '2026-02-10', 'Conduct & "
                "Behavior', 'Minor', 'Late for prep', 'Guidance & Counseling Session', ?, "
                "'Deputy Principal')"),
            5000,
            [&learner](int i) {
                // Rows whose number divides by 3 stay open: 1,666 of the 5,000 cases, which is
                // what the tab's count of unresolved cases finds.
                return QVariantList{learner(i), i % 3 ? QStringLiteral("Resolved") : QStringLiteral("Open")};
            }) &&
        run(QStringLiteral(
                "INSERT INTO certificate_collections (student_id, cert_type, cert_serial_no, "
                "collected_by, collector_id_no, collection_date, issued_by) VALUES (?, 'KCSE Original "
                "Certificate', ?, 'Mary Otieno', '23456789', '2026-01-20', 'Principal')"),
            500,
            [&learner](int i) {
                return QVariantList{learner(i), QStringLiteral("%1").arg(4000000 + i)};
            }) &&
        run(QStringLiteral(
                "INSERT INTO cocurricular_clubs (id, club_name, category, patron_name) VALUES (?, ?, "
                "'Academic Club', 'Mr. Otieno')"),
            kClubs,
            [](int i) {
                return QVariantList{i, QStringLiteral("Club %1").arg(i, 2, 10, QLatin1Char('0'))};
            }) &&
        run(QStringLiteral(
                "INSERT INTO club_memberships (club_id, student_id, term, academic_year) VALUES (?, ?, "
                "'Term 1', '2026')"),
            std::min(1500, learners),
            [](int i) {
                // Learner i joins one club only, and 1,500 memberships over 20 clubs make 75 a
                // club. As with the bus riders, the count is capped so that i is an existing
                // learner.
                return QVariantList{1 + i % kClubs, i};
            }) &&
        run(QStringLiteral(
                "INSERT INTO school_assets (asset_tag, asset_name, category, location, purchase_value, "
                "custodian) VALUES (?, ?, 'ICT & Tablets', 'Computer Lab', 25000, 'Mr. Kamau')"),
            2000,
            [](int i) {
                // Five digits keep the tags in number order when sorted as text, so the first page
                // of 100 by asset_tag is BOM-00001 to BOM-00100.
                return QVariantList{QStringLiteral("BOM-%1").arg(i, 5, 10, QLatin1Char('0')),
                                    QStringLiteral("Tablet %1").arg(i)};
            }) &&
        run(QStringLiteral("INSERT INTO pocket_money_ledger (receipt_no, student_id, tx_type, amount, "
                           "description, tx_date) "
                           "VALUES (?, ?, ?, 150, 'Parent Pocket Money Deposit', '2026-02-01')"),
            5000, [boarders](int i) {
                // Entries go round the boarders only, 3 or 4 each at 1,500 boarders. std::max
                // keeps the divisor from being 0 when there are none; learner 1 then takes them
                // all. Every fourth entry is a withdrawal, 1,250 of 5,000.
                return QVariantList{QStringLiteral("PKT-%1").arg(i), 1 + i % std::max(1, boarders),
                                    i % 4 ? QStringLiteral("DEPOSIT") : QStringLiteral("WITHDRAWAL")};
            });
    return registers && seeder.addFeeLedger(feeRows, learners) && seeder.commit() && analyzeSchool(db);
}

// What each tab shows, read raw: the statements its readers run, with the same order and limits;
// and the same read through the store, as the tab's refresh asks for it.
struct TabAnchor {
    QString name;
    // Complete SQL with nothing left to bind: the %1 markers are filled in when the list is built.
    QStringList statements;
    // Called for the time it takes; what it reads is thrown away.
    std::function<void(DatabaseManager *)> storeReads;
};

// The position in this list is the tab index that main() hands to openTab(), so the entries must
// stand in the page's tab order, or a tab would be timed against another tab's queries. Today's
// date is written into the sickbay statement when this runs, and stays fixed for the whole run.
QList<TabAnchor> anchors() {
    // Goes into the %1 of the statements that list learners, so each of them must join students
    // under the alias s.
    const QString learnerColumns =
        QStringLiteral("s.id AS student_id, s.admission_no, s.full_name, s.grade_level");
    const QString visitPage =
        QStringLiteral(
            "SELECT sv.id, %1, sv.visit_date, sv.symptoms, sv.diagnosis, sv.treatment_given, "
            "sv.referred_hospital, sv.parent_notified, sv.recorded_by, sv.status FROM sickbay_visits sv "
            "JOIN students s ON s.id = sv.student_id ORDER BY sv.id DESC LIMIT 100 OFFSET 0")
            .arg(learnerColumns);
    return {
        {QStringLiteral("dormitories"),
         {QStringLiteral(
              "SELECT d.id, d.house_name, d.gender, d.bed_capacity, d.matron_patron, d.house_points, "
              "d.notes, (SELECT COUNT(*) FROM dorm_allocations da WHERE da.dormitory_id = d.id) AS occ "
              "FROM dormitories d ORDER BY d.house_name ASC"),
          QStringLiteral(
              "SELECT da.id, %1, d.id AS dormitory_id, d.house_name, da.cubicle, da.bed_no, "
              "da.assigned_at FROM dorm_allocations da JOIN students s ON s.id = da.student_id JOIN "
              "dormitories d ON d.id = da.dormitory_id ORDER BY d.house_name ASC, da.cubicle ASC, "
              "s.full_name ASC")
              .arg(learnerColumns)},
         [](DatabaseManager *dbm) {
             // Neither list is paged: the raw side likewise reads all 20 houses and every
             // allocation, 1,500 rows by default.
             dbm->fetchDormitories().value();
             dbm->fetchDormAllocations().value();
         }},
        {QStringLiteral("transport"),
         {QStringLiteral(
              "SELECT tr.id, tr.route_name, tr.vehicle_reg, tr.driver_name, tr.driver_phone, "
              "tr.pickup_zones, tr.term_fee, tr.insurance_expiry, tr.inspection_expiry, tr.status, "
              "(SELECT COUNT(*) FROM transport_allocations ta WHERE ta.route_id = tr.id AND "
              "ta.active = 1) AS riders FROM transport_routes tr ORDER BY tr.route_name ASC"),
          QStringLiteral(
              "SELECT ta.id, %1, tr.id AS route_id, tr.route_name, ta.trip_mode, ta.stop_point, "
              "ta.active FROM transport_allocations ta JOIN students s ON s.id = ta.student_id JOIN "
              "transport_routes tr ON tr.id = ta.route_id ORDER BY tr.route_name ASC, s.full_name ASC")
              .arg(learnerColumns)},
         [](DatabaseManager *dbm) {
             dbm->fetchTransportRoutes().value();
             dbm->fetchTransportAllocations().value();
         }},
        {QStringLiteral("sickbay"),
         {QStringLiteral(
              "SELECT COUNT(*), COALESCE(SUM(substr(sv.visit_date, 1, 10) = '%1'), 0), "
              "COALESCE(SUM(sv.referred_hospital <> 0), 0) FROM sickbay_visits sv JOIN students s ON "
              "s.id = sv.student_id")
              .arg(Clock::currentDate().toString(Qt::ISODate)),
          visitPage},
         [](DatabaseManager *dbm) {
             // The range {0, 100} has to match LIMIT 100 OFFSET 0 in visitPage; with another page
             // size the two sides would no longer read the same rows.
             dbm->fetchSickbayVisitPage(QString(), {0, 100}).value();
         }},
        {QStringLiteral("discipline"),
         {QStringLiteral(
              "SELECT COUNT(*), COALESCE(SUM(dc.status <> 'Resolved'), 0) FROM discipline_records dc "
              "JOIN students s ON s.id = dc.student_id"),
          QStringLiteral(
              "SELECT dc.id, %1, dc.incident_date, dc.category, dc.severity, dc.description, "
              "dc.action_taken, dc.parent_summoned, dc.status, dc.recorded_by FROM discipline_records "
              "dc JOIN students s ON s.id = dc.student_id ORDER BY dc.id DESC LIMIT 100 OFFSET 0")
              .arg(learnerColumns),
          QStringLiteral(
              "SELECT cc.id, %1, cc.cert_type, cc.cert_serial_no, cc.collected_by, cc.collector_id_no, "
              "cc.collection_date, cc.issued_by FROM certificate_collections cc JOIN students s ON "
              "s.id = cc.student_id ORDER BY cc.id DESC LIMIT 200")
              .arg(learnerColumns)},
         [](DatabaseManager *dbm) {
             dbm->fetchDisciplineCasePage(QString(), {0, 100}).value();
             dbm->fetchCertificateCollections(0).value();
         }},
        {QStringLiteral("clubs and assets"),
         {QStringLiteral(
              "SELECT c.id, c.club_name, c.category, c.patron_name, c.meeting_day, COALESCE((SELECT "
              "COUNT(*) FROM club_memberships m WHERE m.club_id = c.id), 0) AS members FROM "
              "cocurricular_clubs c ORDER BY c.club_name ASC"),
          QStringLiteral(
              "SELECT m.id, m.club_id, c.club_name, %1, m.role_in_club, m.achievement, m.term, "
              "m.academic_year FROM club_memberships m JOIN cocurricular_clubs c ON c.id = m.club_id "
              "JOIN students s ON s.id = m.student_id ORDER BY m.id DESC LIMIT 300")
              .arg(learnerColumns),
          QStringLiteral("SELECT COUNT(*), COALESCE(SUM(CAST(ROUND(purchase_value * 100) AS INTEGER)), 0) "
                         "FROM school_assets"),
          QStringLiteral(
              "SELECT id, asset_tag, asset_name, category, serial_or_reg_no, location, acquisition_date, "
              "purchase_value, condition_status, custodian, notes FROM school_assets ORDER BY "
              "asset_tag ASC LIMIT 100 OFFSET 0")},
         [](DatabaseManager *dbm) {
             dbm->fetchClubs().value();
             dbm->fetchClubMemberships(0, 0).value();
             dbm->fetchAssetPage(QString(), {0, 100}).value();
         }},
        {QStringLiteral("pocket money"),
         {QStringLiteral(
              "SELECT %1, s.boarding_status, COALESCE(SUM(CASE WHEN pm.tx_type = 'DEPOSIT' THEN "
              "pm.amount ELSE 0.0 END), 0.0) AS deps, COALESCE(SUM(CASE WHEN pm.tx_type = 'WITHDRAWAL' "
              "THEN pm.amount ELSE 0.0 END), 0.0) AS wds FROM students s LEFT JOIN pocket_money_ledger "
              "pm ON pm.student_id = s.id WHERE s.status = 'Active' GROUP BY s.id HAVING deps > 0 OR "
              "wds > 0 OR s.boarding_status = 'Boarding' ORDER BY s.full_name ASC")
              .arg(learnerColumns),
          QStringLiteral(
              "SELECT pm.id, pm.receipt_no, %1, pm.tx_type, pm.amount, pm.payment_mode, pm.ref_code, "
              "pm.description, pm.tx_date, pm.recorded_by FROM pocket_money_ledger pm JOIN students s "
              "ON s.id = pm.student_id ORDER BY pm.id DESC LIMIT 300")
              .arg(learnerColumns)},
         [](DatabaseManager *dbm) {
             // The matching raw query groups the whole ledger by learner. Its LEFT JOIN and HAVING
             // keep active boarders who have no entries, while a day scholar appears only with a
             // deposit or withdrawal.
             dbm->fetchPocketMoneyBalances().value();
             dbm->fetchPocketMoneyLedger(0).value();
         }},
    };
}

} // namespace

// Takes two optional arguments, learners and boarders, so a smaller school can be tried. It seeds
// a temporary database, shows the page once, then takes three comparisons for each tab against the
// same raw statements. A failed seeding or an anchor that cannot be prepared ends the run with 1.
int main(int argc, char *argv[]) {
    BenchApplication app(argc, argv);
    const int learners = intArgument(argc, argv, 1, 3000);
    // Seeding gives beds to learners 1 to boarders, so more boarders than learners would allocate
    // beds to ids that do not exist.
    const int boarders = std::min(learners, intArgument(argc, argv, 2, 1500));
    Report report(QStringLiteral("welfare_page"));

    QTemporaryDir dir;
    auto *dbm = DatabaseManager::instance();
    // The check on learners comes before seed() in the same expression, so a count of 0 ends the
    // run instead of reaching the division by it.
    if (!openSeededSchool(report, dir.filePath(QStringLiteral("school.sqlite3")),
                          [&] { return learners >= 1 && seed(dbm->database(), learners, boarders, 60000); }))
        return 1;
    dbm->setCurrentUser(benchPrincipal());
    // Borrowed from the open connection, so it must not be used after closeDatabase().
    sqlite3 *raw = sqliteHandle(dbm->database());

    applyLightTheme(&app);
    // The room the main window gives a page on a 1366 x 768 screen, less its sidebar.
    CampusWelfarePage page;
    page.resize(1366 - 244, 700);
    page.show();
    // Handles the events of the first showing here, so that they do not fall into the first timed
    // sample.
    QApplication::processEvents();

    const QList<TabAnchor> tabs = anchors();
    for (int tab = 0; tab < tabs.size(); ++tab) {
        // Prepared once per tab, outside the timing, so the anchor's samples measure running and
        // not parsing. The vector lasts for one turn of the loop, so no statement is left when the
        // database is closed.
        std::vector<std::unique_ptr<RawStatement>> statements;
        for (const QString &sql : tabs.at(tab).statements) {
            statements.push_back(std::make_unique<RawStatement>(raw, sql));
            if (!statements.back()->ok()) {
                report.note(QStringLiteral("cannot prepare the %1 anchor").arg(tabs.at(tab).name));
                return 1;
            }
        }
        const auto anchor = [&statements] {
            for (const auto &statement : statements)
                statement->run();
        };
        // Must come before the samples, as refreshNow() reads whichever tab is on screen. Draining
        // the events afterwards keeps the cost of switching tabs out of the first sample.
        page.openTab(tab);
        QApplication::processEvents();
        const QString anchorName = QStringLiteral("raw SQLite, what the tab shows");
        const Paired refresh = interleave(9, anchor, [&] { page.refreshNow(); });
        // Both limits apply: against an anchor of 20 ms, a refresh of 80 ms is well under 300 ms
        // but misses the ratio of 3.
        report.compare(QStringLiteral("refresh, %1 tab on screen").arg(tabs.at(tab).name), anchorName,
                       refresh, Goal::underMs(300.0).andRatioAtMost(3.0));
        // refreshNow() alone leaves queued paint events waiting; running the event loop inside the
        // timed part brings them into the sample.
        const Paired drawn = interleave(9, anchor, [&] {
            page.refreshNow();
            QApplication::processEvents();
        });
        // Only the time is limited here, since the anchor draws nothing and a ratio to it would
        // mix reading with painting.
        report.compare(QStringLiteral("refresh and repaint, %1 tab on screen").arg(tabs.at(tab).name),
                       anchorName, drawn, Goal::underMs(300.0));
        // Where a refresh's time goes: the store's reads alone, through Qt's SQLite driver.
        const Paired reads = interleave(9, anchor, [&] { tabs.at(tab).storeReads(dbm); });
        // Reported without a limit, to be read beside the refresh figure: what the refresh takes
        // beyond this is the page's own work on the rows.
        report.compare(QStringLiteral("store reads alone, %1 tab").arg(tabs.at(tab).name), anchorName, reads,
                       Goal::none());
    }
    dbm->closeDatabase();
    return report.exitCode();
}
