// The school store from a phone: the stock list with its recent movements, saving an item and
// recording a restock or an issue.

#include "core/database/DatabaseManager.h"
#include "core/database/SqlQuery.h"
#include "core/store/InventoryStore.h"
#include "core/store/StoreRecords.h"
#include "core/util/Clock.h"
#include "services/portal/LanBodyFields.h"
#include "services/portal/PortalRouteSets.h"
#include "services/portal/SchoolLanServer.h"

#include <QJsonArray>
#include <QJsonObject>

namespace quellora {

namespace {

// Serves three store routes from handlers that take one LanExchange and answer into it. The read
// turns stock and movement records into JSON and refuses to answer when either list is unread. The
// two writes build a record from the request body, hand it to the database, and announce the
// action once it is stored. A handler that has sent a refusal must return at once, since the code
// below it would store or reply again. The handlers share no state of their own; the functions at
// the top are helpers for them.
constexpr qsizetype kListedMovements = 40;

void refuse(LanExchange &exchange, const QString &message) {
    replyJson(exchange, 400, "Bad Request", lanFailure(message));
}

// The day comes from Clock and not from the phone, so a handset with a wrong date cannot shift a
// movement or a new item's restock date. The text is year first, as in 2031-04-09, which also
// sorts by date.
QString today() {
    return Clock::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

// The keys are what the phone reads, so renaming one breaks it even though this still compiles.
// The cost leaves as a JSON number; saveItem reads it back under the same key.
QJsonObject itemObject(const InventoryItemRecord &item) {
    return QJsonObject{{QStringLiteral("id"), item.id},
                       {QStringLiteral("item_code"), item.item_code},
                       {QStringLiteral("item_name"), item.item_name},
                       {QStringLiteral("category"), item.category},
                       {QStringLiteral("unit"), item.unit},
                       {QStringLiteral("quantity_in_stock"), item.quantity_in_stock},
                       {QStringLiteral("min_reorder_level"), item.min_reorder_level},
                       {QStringLiteral("unit_cost"), item.unit_cost.toDouble()},
                       {QStringLiteral("supplier"), item.supplier},
                       {QStringLiteral("location"), item.location},
                       {QStringLiteral("last_restocked"), item.last_restocked}};
}

QJsonObject movementObject(const InventoryTransactionRecord &tx) {
    return QJsonObject{{QStringLiteral("id"), tx.id},
                       {QStringLiteral("item_id"), tx.item_id},
                       {QStringLiteral("item_code"), tx.item_code},
                       {QStringLiteral("item_name"), tx.item_name},
                       {QStringLiteral("tx_type"), tx.tx_type},
                       {QStringLiteral("quantity"), tx.quantity},
                       {QStringLiteral("recipient_name"), tx.recipient_name},
                       {QStringLiteral("recipient_role"), tx.recipient_role},
                       {QStringLiteral("tx_date"), tx.tx_date},
                       {QStringLiteral("notes"), tx.notes}};
}

// Both lists are fetched and checked before any JSON is built, so the phone gets either the whole
// answer or a failure, never stock without its movements.
void readStore(LanExchange &exchange) {
    DatabaseManager *db = DatabaseManager::instance();
    // A store that could not be read is no empty store.
    const Fetched<QList<InventoryItemRecord>> stock = db->fetchInventoryItems(QString(), QString());
    const Fetched<QList<InventoryTransactionRecord>> moved = db->fetchInventoryTransactions(0);
    if (!stock.ok() || !moved.ok()) {
        replyUnreadRecords(exchange);
        return;
    }
    QJsonArray items;
    int lowStock = 0;
    for (const InventoryItemRecord &item : stock.value()) {
        // Stock exactly at the reorder level counts as low: with a level of 10, an item holding 10
        // is counted and one holding 11 is not.
        if (item.quantity_in_stock <= item.min_reorder_level) ++lowStock;
        items.append(itemObject(item));
    }
    QJsonArray movements;
    const QList<InventoryTransactionRecord> &newest = moved.value();
    // QList::first must not be asked for more than the list holds, hence the smaller of the two:
    // 55 movements give 40, 12 give 12. The cut keeps the front of the list, so it relies on the
    // fetch putting the newest first.
    for (const InventoryTransactionRecord &tx : newest.first(std::min(newest.size(), kListedMovements)))
        movements.append(movementObject(tx));
    QJsonObject reply{{QStringLiteral("ok"), true},
                      {QStringLiteral("items"), items},
                      {QStringLiteral("transactions"), movements},
                      {QStringLiteral("low_stock_count"), lowStock}};
    replyWithSchoolInfo(exchange, reply);
}

// A member the body sends with its proper JSON type; one of another type counts as not sent.
bool sentText(const QJsonObject &body, const char *key) {
    return body.value(QLatin1String(key)).isString();
}

bool sentNumber(const QJsonObject &body, const char *key) {
    return body.value(QLatin1String(key)).isDouble();
}

// Creates or updates by the body's id. An update starts from the stored record and lays the sent
// members over it, so what is saved is always a full record. Everything that can be refused here
// is refused before the save.
void saveItem(LanExchange &exchange) {
    DatabaseManager *db = DatabaseManager::instance();
    const QJsonObject body = exchange.request.jsonBody();
    InventoryItemRecord item;
    item.id = lanbody::integer(body, "id");
    // 0 (or no id) makes a new item; an id below it names no item and makes none.
    if (item.id < 0) {
        refuse(exchange, QStringLiteral("Selected store item was not found."));
        return;
    }
    const bool isNew = item.id == 0;
    if (isNew) {
        // Only a new item gets today's date here; an update keeps the stored one, whatever
        // quantity the phone sends.
        item.last_restocked = today();
    } else {
        // An update changes only what the body sends: a phone that edits the price must not
        // zero the stock or renumber the item by leaving those out.
        const Fetched<std::optional<InventoryItemRecord>> stored =
            db->inventory().fetchInventoryItem(item.id);
        if (!stored.ok()) {
            replyUnreadRecords(exchange);
            return;
        }
        if (!stored.value()) {
            refuse(exchange, QStringLiteral("Selected store item was not found."));
            return;
        }
        // Replaces the whole record, so it must come before any member of the body is laid over
        // it.
        item = *stored.value();
    }
    // On an update a key not sent as text leaves the field alone, while one sent blank is applied:
    // a blank unit becomes Pcs, a blank supplier clears the supplier. A new item takes every
    // field, so a missing one gets its fallback.
    const auto text = [&body, isNew](const char *key, QString *field, const QString &fallback) {
        if (!isNew && !sentText(body, key)) return;
        *field = lanbody::trimmedText(body, key);
        if (field->isEmpty()) *field = fallback;
    };
    text("item_code", &item.item_code, QString());
    text("item_name", &item.item_name, QString());
    text("category", &item.category, QStringLiteral("Food & Kitchen Rations"));
    text("unit", &item.unit, QStringLiteral("Pcs"));
    text("supplier", &item.supplier, QString());
    text("location", &item.location, QString());
    if (isNew || sentNumber(body, "quantity_in_stock"))
        item.quantity_in_stock = lanbody::integer(body, "quantity_in_stock");
    // A new item sent without a level gets 10. An update sent without one keeps what is stored,
    // say 25, because the outer test fails first.
    if (isNew || sentNumber(body, "min_reorder_level"))
        item.min_reorder_level =
            sentNumber(body, "min_reorder_level") ? lanbody::integer(body, "min_reorder_level") : 10;
    if (isNew || sentNumber(body, "unit_cost")) {
        // The cost is checked before it is assigned, so an amount out of range ends the request
        // with nothing saved.
        const std::optional<Money> cost = lanbody::amount(body, "unit_cost");
        if (!cost) {
            refuse(exchange, lanbody::amountOutOfRangeText());
            return;
        }
        item.unit_cost = *cost;
    }
    // An empty code is left to the store, which numbers the item under its own write lock.

    QString error;
    // Stands before the save so that it is in place when the write fails; its failure() is asked
    // only afterwards.
    const FailureWatch saving;
    // A blank name stops the test before the database is called, which leaves error empty; that is
    // how the branch below tells a missing name from a refused write. The item's own code is
    // handed over as the last argument, and the reply reads the code from there.
    if (item.item_name.isEmpty() || !db->saveInventoryItem(item, &error, &item.item_code)) {
        if (error.isEmpty()) {
            refuse(exchange, QStringLiteral("Item name is required."));
            return;
        }
        replyRefusedWrite(exchange, saving.failure(error), {},
                          QStringLiteral("A store item with code %1 already exists.").arg(item.item_code));
        return;
    }
    announceLanAction(exchange, QStringLiteral("Store item %1 saved via Mobile App by %2")
                                    .arg(item.item_name, exchange.caller.userName));
    const QJsonObject reply{
        {QStringLiteral("ok"), true},
        {QStringLiteral("item_code"), item.item_code},
        {QStringLiteral("message"), QStringLiteral("Saved %1 (%2).").arg(item.item_name, item.item_code)}};
    replyJson(exchange, 200, "OK", lanJson(reply));
}

// Takes the item, type, quantity, recipient and notes from the phone, but the recorder from the
// caller and the date from the school's clock. The quantity is passed on unchecked here; the
// store's answer decides.
void recordMovement(LanExchange &exchange) {
    const QJsonObject body = exchange.request.jsonBody();
    InventoryTransactionRecord movement;
    movement.item_id = lanbody::integer(body, "item_id");
    QString wrongType;
    // An empty result means the word is not one of the stock movement types, and wrongType then
    // holds the text to send back.
    movement.tx_type = lanbody::word(body, "tx_type", stockMovementTypes(), &wrongType);
    if (movement.tx_type.isEmpty()) {
        refuse(exchange, wrongType);
        return;
    }
    movement.quantity = lanbody::integer(body, "quantity");
    movement.recipient_name = lanbody::trimmedText(body, "recipient_name");
    movement.recipient_role = lanbody::trimmedText(body, "recipient_role");
    movement.notes = lanbody::trimmedText(body, "notes");
    movement.recorded_by = exchange.caller.userName;
    movement.tx_date = today();
    QString error;
    const FailureWatch recording;
    if (!DatabaseManager::instance()->recordStockMovement(movement, &error)) {
        // A refusal without a text still needs one for the phone. One with a text goes out along
        // with the item it named, so a missing item can be told as such.
        if (error.isEmpty())
            refuse(exchange, QStringLiteral("Stock movement rejected."));
        else
            replyRefusedWrite(exchange, recording.failure(error),
                              {{"inventory_items", movement.item_id, "Selected store item was not found."}});
        return;
    }
    announceLanAction(
        exchange, QStringLiteral("Stock movement (%1 x %2) via Mobile App by %3")
                      .arg(movement.tx_type, QString::number(movement.quantity), exchange.caller.userName));
    replyJson(exchange, 200, "OK",
              lanJson(QJsonObject{{QStringLiteral("ok"), true},
                                  {QStringLiteral("message"), QStringLiteral("Stock movement recorded.")}}));
}

} // namespace

// The handlers are local to this file, so these calls are what makes them reachable. The method is
// part of the registration: the read answers GET, the writes POST.
void attachStoreRoutes() {
    setLanRouteHandler("/api/store", "GET", readStore);
    setLanRouteHandler("/api/store/item", "POST", saveItem);
    setLanRouteHandler("/api/store/tx", "POST", recordMovement);
}

} // namespace quellora
