// The boarding and welfare page on a boarding school of 3,000 learners (1,500 boarders in 20
// houses, 500 bus riders on 10 routes, 2,000 tagged assets, 5,000 pocket-money entries) with
// 60,000 fee rows, drawn offscreen: a refresh of all its tabs, as the main window
// runs it each time the page is shown, against raw SQLite reading the same registers on the
// same connection. The refresh must stay under 300 ms.

#include "bench/BenchSupport.h"
#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"
#include "ui/pages/welfare/CampusWelfarePage.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QTemporaryDir>

#include <functional>

using namespace quellora;
using namespace quellora::bench;

namespace {

constexpr int kHouses = 20;

bool seed(QSqlDatabase db, int learners, int boarders, int feeRows) {
    SchoolSeeder seeder(db);
    for (int id = 1; id <= learners; ++id) {
        Learner learner = schoolLearner(id);
        learner.boarding = id <= boarders ? QStringLiteral("Boarding") : QStringLiteral("Day Scholar");
        if (!seeder.addLearner(learner)) return false;
    }
    QSqlQuery house(db), bed(db);
    house.prepare(
        QStringLiteral("INSERT INTO dormitories (id, house_name, gender, bed_capacity, matron_patron, "
                       "house_points, notes) VALUES (?, ?, 'Mixed', 80, 'Matron', 0, '')"));
    bed.prepare(QStringLiteral("INSERT INTO dorm_allocations (student_id, dormitory_id, cubicle, bed_no, "
                               "assigned_at) VALUES (?, ?, 'Cube A', ?, '2026-01-10')"));
    for (int h = 1; h <= kHouses; ++h) {
        house.addBindValue(h);
        house.addBindValue(QStringLiteral("House %1").arg(h, 2, 10, QLatin1Char('0')));
        if (!house.exec()) return false;
    }
    for (int id = 1; id <= boarders; ++id) {
        bed.addBindValue(id);
        bed.addBindValue(1 + id % kHouses);
        bed.addBindValue(QStringLiteral("Bed %1").arg(id));
        if (!bed.exec()) return false;
    }
    // The other registers at the sizes a large boarding school reaches.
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
    const bool registers =
        run(QStringLiteral(
                "INSERT INTO transport_routes (id, route_name, vehicle_reg, term_fee, insurance_expiry, "
                "inspection_expiry) VALUES (?, ?, 'KDL 412B', 9500, '2026-12-01', '2026-04-01')"),
            10,
            [](int i) {
                return QVariantList{i, QStringLiteral("RT-%1").arg(i, 2, 10, QLatin1Char('0'))};
            }) &&
        run(QStringLiteral(
                "INSERT INTO transport_allocations (student_id, route_id, stop_point) VALUES (?, ?, "
                "'Stage')"),
            std::min(500, learners),
            [](int i) {
                return QVariantList{i, 1 + i % 10};
            }) &&
        run(QStringLiteral(
                "INSERT INTO school_assets (asset_tag, asset_name, category, purchase_value) VALUES (?, "
                "?, 'ICT & Tablets', 25000)"),
            2000,
            [](int i) {
                return QVariantList{QStringLiteral("BOM-%1").arg(i, 5, 10, QLatin1Char('0')),
                                    QStringLiteral("Tablet %1").arg(i)};
            }) &&
        run(QStringLiteral(
                "INSERT INTO pocket_money_ledger (receipt_no, student_id, tx_type, amount, tx_date) "
                "VALUES (?, ?, ?, 150, '2026-02-01')"),
            5000, [boarders](int i) {
                return QVariantList{QStringLiteral("PKT-%1").arg(i), 1 + i % std::max(1, boarders),
                                    i % 4 ? QStringLiteral("DEPOSIT") : QStringLiteral("WITHDRAWAL")};
            });
    return registers && seeder.addFeeLedger(feeRows, learners) && seeder.commit() && seeder.analyze();
}

} // namespace

int main(int argc, char *argv[]) {
    preferOffscreenPlatform();
    QApplication app(argc, argv);
    nameBenchApplication();
    const int learners = intArgument(argc, argv, 1, 3000);
    const int boarders = std::min(learners, intArgument(argc, argv, 2, 1500));
    Report report(QStringLiteral("welfare_page"));

    QTemporaryDir dir;
    auto *dbm = DatabaseManager::instance();
    if (learners < 1 || !dbm->openDatabase(dir.filePath(QStringLiteral("school.sqlite3"))) ||
        !seed(dbm->database(), learners, boarders, 60000)) {
        report.note(QStringLiteral("cannot create the bench database"));
        return 1;
    }
    dbm->setCurrentUser(benchPrincipal());
    sqlite3 *raw = sqliteHandle(dbm->database());

    applyLightTheme(&app);
    CampusWelfarePage page;
    page.resize(1366, 760);
    page.show();
    QApplication::processEvents();

    // What the tabs read: every house with its count, every bed with its learner.
    RawStatement houses(raw,
                        QStringLiteral("SELECT d.*, (SELECT COUNT(*) FROM dorm_allocations a WHERE "
                                       "a.dormitory_id = d.id) FROM dormitories d ORDER BY d.house_name"));
    RawStatement others(
        raw, QStringLiteral("SELECT (SELECT COUNT(*) FROM transport_allocations), (SELECT COUNT(*) "
                            "FROM school_assets), (SELECT SUM(amount) FROM pocket_money_ledger)"));
    RawStatement beds(
        raw, QStringLiteral("SELECT a.*, s.admission_no, s.full_name, s.grade_level, d.house_name "
                            "FROM dorm_allocations a JOIN students s ON s.id = a.student_id JOIN "
                            "dormitories d ON d.id = a.dormitory_id ORDER BY d.house_name, a.cubicle, "
                            "s.full_name"));
    const Paired refresh = interleave(
        9,
        [&] {
            houses.run();
            beds.run();
            others.run();
        },
        [&] {
            page.refreshAllTabs();
            QApplication::processEvents();
        });
    report.compare(QStringLiteral("refreshAllTabs, every tab drawn (%1 learners, %2 boarders in %3 houses, "
                                  "500 riders, 2,000 assets, 5,000 wallet entries)")
                       .arg(learners)
                       .arg(boarders)
                       .arg(kHouses),
                   QStringLiteral("raw SQLite, the registers' rows"), refresh, Goal::underMs(300.0));
    dbm->closeDatabase();
    return report.exitCode();
}
