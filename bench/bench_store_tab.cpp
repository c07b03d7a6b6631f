// The finance page's store tab on a store of 2,000 items, in one school with 10,000 stock
// movements and in another with 100,000, the two opened in turn round by round, drawn offscreen
// at 1366 x 768. Every keystroke in the store search reads the tab again (the items that pass,
// ordered by name, and the 200 newest movements): the keystroke's read into the tab is timed with
// and without a search against raw SQLite running the same statements on the same connection,
// the two in alternating rounds; the repaint that follows is shown on a line of its own, as the
// screen costs what it costs whatever was read. The 200 newest movements come off the end of the
// table, so ten times the movements must cost the keystroke and the movement read no more.

#include "bench/BenchSupport.h"
#include "bench/PageBench.h"
#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"
#include "core/store/StoreRecords.h"
#include "ui/pages/finance/FinancePage.h"
#include "ui/pages/finance/SchoolStoreTab.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>
#include <vector>

using namespace quellora;
using namespace quellora::bench;

namespace {

constexpr int kItems = 2000;
// Reads of the movements in one sample, so that a sample is long enough to time.
constexpr int kReadsPerSample = 20;
// What the larger school may cost, relative to the smaller one.
constexpr double kMaxGrowth = 1.5;

const QString kItemRows = QStringLiteral("SELECT id, item_code, item_name, category, unit, "
                                         "quantity_in_stock, min_reorder_level, unit_cost, supplier, "
                                         "location, last_restocked FROM inventory_items WHERE 1=1");
const QString kMovementRows =
    QStringLiteral("SELECT id, item_id, item_code, item_name, tx_type, quantity, recipient_name, "
                   "recipient_role, recorded_by, "
                   "tx_date, notes FROM inventory_transactions ORDER BY id DESC LIMIT 200");

// Movements spread over the items, every third goods received, the others issues and
// write-offs.
bool addMovements(QSqlDatabase db, int count) {
    static const char *const kinds[] = {"IN_RESTOCK", "OUT_ISSUED", "DAMAGE_WRITE_OFF"};
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO inventory_transactions (item_id, item_code, item_name, "
                                  "tx_type, quantity, recipient_name, "
                                  "recipient_role, recorded_by, tx_date, notes) VALUES (?, ?, ?, ?, ?, 'Head "
                                  "Cook', 'Kitchen / Department', "
                                  "'Bench Storekeeper', '2026-02-10', ?)"));
    for (int n = 0; n < count; ++n) {
        const int item = 1 + n % kItems;
        for (const QVariant &value :
             {QVariant(item), QVariant(QStringLiteral("STK-%1").arg(item, 4, 10, QLatin1Char('0'))),
              QVariant(QStringLiteral("Store Item %1").arg(item)), QVariant(QLatin1String(kinds[n % 3])),
              QVariant(1 + n % 25), QVariant(QStringLiteral("Issue slip %1").arg(n))})
            insert.addBindValue(value);
        if (!insert.exec()) return false;
    }
    return db.commit();
}

bool seedSchool(const QString &path, int movements) {
    DatabaseManager *dbm = DatabaseManager::instance();
    if (!dbm->openDatabase(path)) return false;
    bool seeded = false;
    {
        SchoolSeeder seeder(dbm->database());
        seeded = seeder.addStoreItems(kItems) && seeder.commit() && addMovements(dbm->database(), movements);
    }
    dbm->closeDatabase();
    return seeded;
}

// What one keystroke reads, raw: the items under the search (three LIKE values, as the store
// binds them) in name order, and the newest movements.
class KeystrokeAnchor {
public:
    KeystrokeAnchor(sqlite3 *db, const QString &search) {
        const bool narrowed = !search.trimmed().isEmpty();
        m_items = std::make_unique<RawStatement>(
            db,
            kItemRows +
                (narrowed ? QStringLiteral(" AND (item_code LIKE ? OR item_name LIKE ? OR supplier LIKE ?)")
                          : QString()) +
                QStringLiteral(" ORDER BY item_name ASC"));
        for (int value = 1; narrowed && value <= 3; ++value)
            m_items->bind(value, QStringLiteral("%%1%").arg(search.trimmed()));
        m_movements = std::make_unique<RawStatement>(db, kMovementRows);
    }
    bool ok() const { return m_items->ok() && m_movements->ok(); }
    void run() {
        m_items->run();
        m_movements->run();
    }

private:
    std::unique_ptr<RawStatement> m_items;
    std::unique_ptr<RawStatement> m_movements;
};

// How SQLite reads the newest movements: off the end of the table, or sorting them all first.
QString movementPlan(const QSqlDatabase &db) {
    QSqlQuery plan(db);
    QStringList steps;
    if (plan.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + kMovementRows))
        while (plan.next())
            steps << plan.value(3).toString();
    return steps.join(QStringLiteral("; "));
}

// No search, and one that finds 111 of the items (Store Item 12, 120-129, 1200-1299); each
// measure types its two texts in turn, so every sample is a change the tab must answer.
struct Keystroke {
    QString name;
    QStringList texts;
};
const QList<Keystroke> &keystrokes() {
    static const QList<Keystroke> all = {
        {QStringLiteral("no search"), {QString(), QStringLiteral(" ")}},
        {QStringLiteral("searching"), {QStringLiteral("Item 12"), QStringLiteral("Item 12 ")}},
    };
    return all;
}

struct School {
    QString path;
    int movements = 0;
    // Per keystroke: its read into the tab, and the same with the repaint after it.
    std::vector<Paired> read = std::vector<Paired>(keystrokes().size());
    std::vector<Paired> drawn = std::vector<Paired>(keystrokes().size());
    Paired newest;
    QString plan;
};

} // namespace

int main(int argc, char *argv[]) {
    BenchApplication app(argc, argv);
    const int smaller = intArgument(argc, argv, 1, 10000);
    const int larger = intArgument(argc, argv, 2, 100000);
    const int rounds = intArgument(argc, argv, 3, 15);
    Report report(QStringLiteral("store_tab"));

    QTemporaryDir dir;
    School small{.path = dir.filePath(QStringLiteral("small.sqlite3")), .movements = smaller};
    School large{.path = dir.filePath(QStringLiteral("large.sqlite3")), .movements = larger};
    if (smaller < 1 || larger < smaller || rounds < 1 || !seedSchool(small.path, smaller) ||
        !seedSchool(large.path, larger)) {
        report.note(QStringLiteral("cannot create the bench databases"));
        return 1;
    }

    auto *dbm = DatabaseManager::instance();
    applyLightTheme(&app);
    // The room the main window gives a page on a 1366 x 768 screen, less its sidebar.
    FinancePage page(nullptr, Page::FirstRead::WhenShown);
    page.resize(1366 - 244, 700);
    QLineEdit *search = page.storeTab()->search();
    int typed = 0;
    const auto type = [&](const Keystroke &keystroke) { search->setText(keystroke.texts.at(typed++ % 2)); };

    for (int round = 0; round < rounds; ++round) {
        for (School *school : round % 2 ? QList<School *>{&large, &small} : QList<School *>{&small, &large}) {
            if (!dbm->openDatabase(school->path)) return 1;
            dbm->setCurrentUser(benchPrincipal());
            sqlite3 *raw = sqliteHandle(dbm->database());
            if (school->plan.isEmpty()) school->plan = movementPlan(dbm->database());
            page.show();
            page.showTab(2);
            QApplication::processEvents();
            for (qsizetype k = 0; k < keystrokes().size(); ++k) {
                const Keystroke &keystroke = keystrokes().at(k);
                KeystrokeAnchor anchor(raw, keystroke.texts.first());
                if (!anchor.ok()) {
                    report.note(QStringLiteral("cannot prepare the anchor, %1").arg(keystroke.name));
                    return 1;
                }
                // The file was just opened: one untimed round fills the page cache.
                anchor.run();
                type(keystroke);
                QApplication::processEvents();
                sampleInTurn(
                    round, school->read.at(k), [&] { anchor.run(); }, [&] { type(keystroke); });
                QApplication::processEvents();
                sampleInTurn(
                    round, school->drawn.at(k), [&] { anchor.run(); },
                    [&] {
                        type(keystroke);
                        QApplication::processEvents();
                    });
            }
            // The tab makes a QString of every text it shows; so does this anchor.
            RawStatement newest(raw, kMovementRows);
            sampleInTurn(
                round, school->newest,
                [&] {
                    for (int n = 0; n < kReadsPerSample; ++n)
                        newest.run(RawValues::QtValues);
                },
                [&] {
                    for (int n = 0; n < kReadsPerSample; ++n)
                        dbm->fetchInventoryTransactions(0).value();
                });
            dbm->closeDatabase();
        }
    }

    const QString anchorName = QStringLiteral("raw SQLite, what the keystroke reads");
    for (const School *school : {&small, &large}) {
        const QString size = QStringLiteral(", %L1 items, %L2 movements").arg(kItems).arg(school->movements);
        for (qsizetype k = 0; k < keystrokes().size(); ++k) {
            const QString name = QStringLiteral("store keystroke, ") + keystrokes().at(k).name + size;
            report.compare(name + QStringLiteral(", read into the tab"), anchorName, school->read.at(k),
                           Goal::ratioAtMost(3.0));
            report.compare(name + QStringLiteral(", read and drawn"), anchorName, school->drawn.at(k),
                           Goal::underMs(150.0));
        }
        report.compare(QStringLiteral("the 200 newest movements of %L1").arg(school->movements),
                       QStringLiteral("raw SQLite as Qt values, the same statement"),
                       perItem(school->newest, kReadsPerSample), Goal::ratioAtMost(3.0));
        report.note(QStringLiteral("how the newest of %L1 movements are read: %2")
                        .arg(school->movements)
                        .arg(school->plan));
    }
    // The larger school against the smaller one: the same 200 movements off the end of the table
    // and the same items, so the same time, give or take what the machine does meanwhile; a read
    // that sorted every movement would take ten times as long.
    const QString growth = QStringLiteral("%1 at %L2 movements against %L3");
    for (qsizetype k = 0; k < keystrokes().size(); ++k)
        report.compare(growth.arg(QStringLiteral("store keystroke, ") + keystrokes().at(k).name)
                           .arg(larger)
                           .arg(smaller),
                       QStringLiteral("the same at %L1").arg(smaller),
                       Paired{small.read.at(k).path, large.read.at(k).path}, Goal::ratioAtMost(kMaxGrowth));
    report.compare(growth.arg(QStringLiteral("the newest movements")).arg(larger).arg(smaller),
                   QStringLiteral("the same at %L1").arg(smaller),
                   perItem(Paired{small.newest.path, large.newest.path}, kReadsPerSample),
                   Goal::ratioAtMost(kMaxGrowth));

    // Each key of a word typed in one burst reads the store again, as the tab answers every
    // keystroke: as many reads as keys.
    if (!dbm->openDatabase(small.path)) return 1;
    noteTypedBurst(report, search, dbm->database(), QStringLiteral("Item 12"));
    dbm->closeDatabase();
    return report.exitCode();
}
