/*
 * Fills the day-to-day tables of the demonstration school with sample rows: expenses, store items,
 * dormitories, transport, sickbay visits and discipline cases. Settings and the active learners
 * are read first, and a failure there ends the run before anything is written. Every section then
 * asks whether its own table is empty, so one filled section does not hold back the next. Where a
 * second row needs the id of a first, the first is saved, the table is read back and the id is
 * taken from that list.
 */
#include "core/demo/DemoSeed.h"

#include "core/database/DataHelpers.h"
#include "core/demo/DemoPeople.h"
#include "core/finance/ExpenseStore.h"
#include "core/learners/StudentStore.h"
#include "core/store/InventoryStore.h"
#include "core/util/Clock.h"
#include "core/welfare/DormitoryStore.h"
#include "core/welfare/TransportStore.h"
#include "core/welfare/WelfareRegisterStore.h"

namespace quellora {

namespace {

// Numbered by the store, as every voucher made at the desk or the phone is.
ExpenseRecord voucher(const char *category, qint64 amount, const char *payee, const char *mode,
                      const char *reference, const char *status, const char *notes, const QString &today) {
    ExpenseRecord expense;
    expense.expense_date = today;
    expense.category = QString::fromLatin1(category);
    // Amounts come in as whole currency units while Money is built from cents, so 48500 becomes
    // 4,850,000 cents. An amount already in cents would come out a hundred times too large.
    expense.amount = Money::fromCents(amount * 100);
    expense.payee = QString::fromLatin1(payee);
    expense.payment_mode = QString::fromLatin1(mode);
    expense.ref_code = QString::fromLatin1(reference);
    expense.approved_by = demo::principalName();
    expense.status = QString::fromLatin1(status);
    expense.notes = QString::fromLatin1(notes);
    return expense;
}

// Builds one stock record in memory; saveInventoryItem does the writing. Quantity and reorder
// level are counted in the given unit, so 28 with 90Kg Bags means 28 bags, and the cost, in whole
// currency units, is for one of them.
InventoryItemRecord storeItem(const char *code, const char *name, const char *category, const char *unit,
                              int quantity, int reorder, qint64 cost, const char *supplier,
                              const char *location, const QString &today) {
    InventoryItemRecord item;
    item.item_code = QString::fromLatin1(code);
    item.item_name = QString::fromLatin1(name);
    item.category = QString::fromLatin1(category);
    item.unit = QString::fromLatin1(unit);
    item.quantity_in_stock = quantity;
    item.min_reorder_level = reorder;
    item.unit_cost = Money::fromCents(cost * 100);
    item.supplier = QString::fromLatin1(supplier);
    item.location = QString::fromLatin1(location);
    item.last_restocked = today;
    return item;
}

} // namespace

// Returns nothing, so a closed database, unreadable settings or an unreadable register end the run
// without word to the caller. It opens no transaction itself and does not look at what the saves
// return, so the next row is tried either way.
void DemoSeed::seedOperations() {
    if (!m_db.isOpen()) return;
    const QDate todayDate = Clock::currentDate();
    const QString today = todayDate.toString(Qt::ISODate);
    const SettingsStore store = settings();
    // Nothing is filed under a term or year that could not be read.
    const Fetched<QString> termRead = store.read(QStringLiteral("current_term"), QStringLiteral("Term 3"));
    const Fetched<QString> yearRead = store.read(QStringLiteral("academic_year"), QStringLiteral("2026"));
    // Term and year are used by the transport billing near the end, yet they are checked here so
    // that a failed read leaves all sections unfilled rather than some.
    if (!termRead.ok() || !yearRead.ok()) return;
    const QString &term = termRead.value();
    const QString &year = yearRead.value();
    // Empty strings go in for the first two filters and Active for the third. The trailing
    // underscore is needed because register is a reserved word in C++.
    const Fetched<QList<StudentRecord>> register_ =
        StudentStore(m_db, m_actor).fetchStudents(QString(), QString(), QStringLiteral("Active"));
    // A failed read stops the seed, but an empty list does not: expenses, items, houses and routes
    // still go in, and the size checks below leave out the rows that need a learner.
    if (!register_.ok()) return;
    const QList<StudentRecord> &learners = register_.value();
    // Positions count from 1, so learnerId(4) reads index 3. QList::at must not be given an index
    // past the end, so learners.size() has to be compared first, as the sections below do. The
    // position follows the order fetchStudents returned, not the admission number.
    const auto learnerId = [&learners](int position) { return learners.at(position - 1).id; };
    // A table that cannot be counted may hold the school's own rows: only one counted empty is filled.
    const auto isEmpty = [this](const char *table) {
        const Fetched<int> rows = countTableRows(m_db, QString::fromLatin1(table));
        return rows.ok() && rows.value() == 0;
    };

    // seedDemoFinance in the reference seeders fills this table and inventory_items too. Whichever
    // seed reaches the empty table first fills it, and the other finds rows and leaves it alone.
    if (isEmpty("school_expenses")) {
        ExpenseStore expenses(m_db, m_actor);
        expenses.recordExpense(voucher("Food & Dining", 48500, "Kenya Farmers Cereals Depot", "Bank EFT",
                                       "EFT-884120", "Disbursed",
                                       "10 bags dry maize + 6 bags rosecoco beans for dining hall", today));
        expenses.recordExpense(voucher("Utilities", 18200, "Kenya Power & Lighting Co.", "M-Pesa B2C",
                                       "SKL4QZ8T2M", "Disbursed",
                                       "Prepaid borehole pump and campus electricity tokens", today));
        expenses.recordExpense(voucher("Lab & Science", 14600, "LabTech Supplies EA Ltd", "Cheque",
                                       "CHQ-003914", "Approved",
                                       "Integrated Science titration kits and practical apparatus", today));
    }

    if (isEmpty("inventory_items")) {
        InventoryStore inventory(m_db, m_actor);
        inventory.saveInventoryItem(storeItem("STR-2026-001", "Dry Maize (Kitchen Rations)",
                                              "Food & Kitchen Rations", "90Kg Bags", 28, 10, 4200,
                                              "Rift Cereals Co-op", "Kitchen Dry Store A", today));
        inventory.saveInventoryItem(storeItem("STR-2026-002", "School Tracksuit & Uniform Set", "Uniforms",
                                              "Sets", 45, 15, 2800, "Eldoret Textile Mills",
                                              "Boarding Uniform Store", today));
        inventory.saveInventoryItem(storeItem("STR-2026-003", "A4 200-Page Squared Exercise Books",
                                              "Exercise Books", "Cartons", 18, 8, 3600, "Kartasi Bookbinders",
                                              "Academic Bookroom", today));
        // The items are read back because the stock movement needs the row id, which the records
        // built above do not hold.
        const Fetched<QList<InventoryItemRecord>> items = inventory.fetchInventoryItems(QString(), QString());
        // A failed read is replaced by an empty list, so the body does not run. The conditional
        // yields a temporary list, which the range-for keeps alive until the loop ends.
        for (const InventoryItemRecord &item : items.ok() ? items.value() : QList<InventoryItemRecord>()) {
            if (item.item_code != QLatin1String("STR-2026-001")) continue;
            InventoryTransactionRecord issue;
            issue.item_id = item.id;
            issue.item_code = item.item_code;
            issue.item_name = item.item_name;
            issue.tx_type = QStringLiteral("OUT_ISSUED");
            issue.quantity = 3;
            issue.recipient_name = QStringLiteral("Esther Muthoni (Dining Hall)");
            issue.recipient_role = QStringLiteral("Kitchen Cateress");
            issue.tx_date = today;
            issue.notes = QStringLiteral("Weekly githeri ration issue");
            inventory.recordStockMovement(issue);
            break;
        }
    }

    if (isEmpty("dormitories")) {
        DormitoryStore boarding(m_db, m_actor);
        DormitoryRecord girls;
        girls.house_name = QStringLiteral("Mt. Kenya House");
        girls.gender = QStringLiteral("Girls");
        girls.bed_capacity = 60;
        girls.matron_patron = demo::matronName();
        girls.house_points = 145;
        girls.notes = QStringLiteral("Girls Upper Boarding Wing");
        boarding.saveDormitory(girls);
        DormitoryRecord boys;
        boys.house_name = QStringLiteral("Kilimanjaro House");
        boys.gender = QStringLiteral("Boys");
        boys.bed_capacity = 60;
        boys.matron_patron = QStringLiteral("Mr. Daniel Kiprono");
        boys.house_points = 132;
        boys.notes = QStringLiteral("Boys East Compound Block");
        boarding.saveDormitory(boys);

        // Houses that could not be read give no beds, as houses not saved give none.
        const Fetched<QList<DormitoryRecord>> housesRead = boarding.fetchDormitories();
        const QList<DormitoryRecord> houses = housesRead.ok() ? housesRead.value() : QList<DormitoryRecord>();
        // Gives 0 when no house has the name, for instance because it was not saved. Both return
        // statements must have the same type for the lambda to compile, so 0 goes with an int id.
        const auto houseId = [&houses](const char *name) {
            for (const DormitoryRecord &house : houses)
                if (house.house_name == QLatin1String(name)) return house.id;
            return 0;
        };
        // The table below needs both houses and reaches up to learner position 6. With fewer of
        // either no bed is given at all, while the houses just saved remain.
        if (houses.size() >= 2 && learners.size() >= 6) {
            // In the school seed learners 1, 3, 4 and 6 are the boarders, 1 and 3 girls, 4 and 6
            // boys, so the houses suit them when the register comes back in admission order. The
            // house names must equal the ones saved above, or houseId gives 0.
            const struct {
                int position;
                const char *house, *cubicle, *bed;
            } beds[] = {{1, "Mt. Kenya House", "Cube A", "MK-01"},
                        {3, "Mt. Kenya House", "Cube A", "MK-02"},
                        {4, "Kilimanjaro House", "Cube B", "KJ-04"},
                        {6, "Kilimanjaro House", "Cube B", "KJ-05"}};
            for (const auto &bed : beds)
                boarding.allocateDormitory(learnerId(bed.position), houseId(bed.house),
                                           QString::fromLatin1(bed.cubicle), QString::fromLatin1(bed.bed));
        }
    }

    if (isEmpty("transport_routes")) {
        TransportStore transport(m_db, m_actor);
        // Not static, because the expiry dates are counted from today at each run. The second
        // route's insurance ends in 20 days; the other three dates are four to seven months away.
        const struct {
            const char *name, *vehicle, *driver, *phone, *zones;
            qint64 fee;
            QDate insurance, inspection;
        } routes[] = {
            {"RT-01 Thika Road / Ruiru Express", "KDK 412B", "Hassan Juma Mwinyi", "+254711200301",
             "Kahawa Sukari, Membley, Kimbo", 9500, todayDate.addMonths(5), todayDate.addMonths(7)},
            {"RT-02 Karen / Langata Shuttle", "KDL 805M", "Patrick Kamande Gachie", "+254711200302",
             "Galleria, Bomas, Karen Hardy", 11000, todayDate.addDays(20), todayDate.addMonths(4)},
        };
        for (const auto &route : routes) {
            TransportRouteRecord record;
            record.route_name = QString::fromLatin1(route.name);
            record.vehicle_reg = QString::fromLatin1(route.vehicle);
            record.driver_name = QString::fromLatin1(route.driver);
            record.driver_phone = QString::fromLatin1(route.phone);
            record.pickup_zones = QString::fromLatin1(route.zones);
            record.term_fee = Money::fromCents(route.fee * 100);
            record.insurance_expiry = route.insurance.toString(Qt::ISODate);
            record.inspection_expiry = route.inspection.toString(Qt::ISODate);
            record.status = QStringLiteral("Active");
            transport.saveTransportRoute(record);
        }
        const Fetched<QList<TransportRouteRecord>> routesRead = transport.fetchTransportRoutes();
        const QList<TransportRouteRecord> saved =
            routesRead.ok() ? routesRead.value() : QList<TransportRouteRecord>();
        // Both saved.at(1) and learner position 5 must exist. Learners 2 and 5 are day scholars in
        // the school seed, so they are not among those given beds. The stops are zones of the
        // first and second route above, so the pairing counts on the list coming back in that
        // order.
        if (saved.size() > 1 && learners.size() > 4) {
            transport.allocateTransport(learnerId(2), saved.at(0).id, QStringLiteral("Both Ways"),
                                        QStringLiteral("Membley Gate B"));
            transport.allocateTransport(learnerId(5), saved.at(1).id, QStringLiteral("Both Ways"),
                                        QStringLiteral("Galleria Mall"));
            // Comes after the allocations, so learner 2 has been put forward for the route before
            // it is billed. The second route is not billed here.
            transport.billTransportRoute(saved.at(0).id, term, year);
        }
    }

    WelfareRegisterStore registers(m_db, m_actor);
    if (isEmpty("sickbay_visits") && learners.size() > 1) {
        SickbayVisitRecord visit;
        visit.student_id = learnerId(1);
        visit.symptoms = QStringLiteral("Mild headache and fatigue after athletics");
        visit.diagnosis = QStringLiteral("Dehydration / mild exhaustion");
        visit.treatment_given = QStringLiteral("ORS solution, 2h sickbay rest & Paracetamol");
        visit.referred_hospital = false;
        visit.parent_notified = true;
        visit.recorded_by = QStringLiteral("Nurse Rose Chepkoech");
        visit.status = QStringLiteral("Treated & Returned to Class");
        registers.recordSickbayVisit(visit);
    }
    // Position 4 is used, so more than three learners are needed.
    if (isEmpty("discipline_records") && learners.size() > 3) {
        DisciplineCaseRecord incident;
        incident.student_id = learnerId(4);
        incident.category = QStringLiteral("Routine Punctuality");
        incident.severity = QStringLiteral("Minor");
        incident.description = QStringLiteral("Late arrival for morning prep session");
        incident.action_taken = QStringLiteral("Guidance & counseling session completed");
        incident.parent_summoned = false;
        incident.status = QStringLiteral("Resolved");
        incident.recorded_by = QStringLiteral("Deputy Principal");
        registers.recordDisciplineCase(incident);
    }
}

} // namespace quellora
