/*
 * Values a store's stock and paints it with its recent movements on one landscape page.
 * writeStoreStockReportPdf hands writePdfPage a callback into paintStoreReport, which totals the
 * full item list for the headline before it cuts the rows to what the page holds. Painting runs
 * from the top down, with one y carried from the item rows into the movement band. Rows and totals
 * share isLowOnStock and storeStockValue, so a red row and the low count rest on the same test.
 */
#include "documents/store/StoreStockReport.h"

#include "core/curriculum/LocalizationManager.h"
#include "core/util/Clock.h"
#include "documents/kit/DocumentKit.h"
#include "documents/kit/PdfOutput.h"
#include "documents/kit/RegisterPage.h"
#include "documents/kit/SchoolProfile.h"

#include <QPainter>
#include <QtNumeric>

#include <limits>

namespace quellora {

namespace {

constexpr int kLeft = documentAlign::left;
constexpr int kRight = documentAlign::right;

QColor colour(const char *text) {
    return documentColour(QLatin1StringView(text));
}

// Stock values saturate instead of wrapping: a mistyped unit cost of billions must show as a
// huge figure the storekeeper notices, never as a negative or small one.
Money saturated(qint64 cents, bool overflowed, bool negative) {
    // After an overflow cents holds a wrapped figure whose sign means nothing, so the caller works
    // out the sign of the true result and passes it in.
    if (!overflowed) return Money::fromCents(cents);
    return Money::fromCents(negative ? std::numeric_limits<qint64>::min()
                                     : std::numeric_limits<qint64>::max());
}

Money addSaturating(Money a, Money b) {
    qint64 cents = 0;
    const bool overflowed = qAddOverflow(a.cents(), b.cents(), &cents);
    // Two amounts can overflow a sum only when they have the same sign, so the sign of a is that
    // of the true sum.
    return saturated(cents, overflowed, a.isNegative());
}

// Left edge and width in page units. Each column starts where the one before it ends (36 + 104 =
// 140), and the last ends at 1170 + 208 = 1378, the right edge of the 1342-wide row boxes drawn
// from 36.
const RegisterColumn kColumns[] = {
    {QLatin1StringView("Code"), 36, 104, kLeft},
    {QLatin1StringView("Item Description"), 140, 280, kLeft},
    {QLatin1StringView("Category"), 420, 190, kLeft},
    {QLatin1StringView("In Stock"), 610, 110, kRight},
    {QLatin1StringView("Min Level"), 720, 120, kRight},
    {QLatin1StringView("Unit Cost"), 840, 150, kRight},
    {QLatin1StringView("Stock Value"), 990, 180, kRight},
    {QLatin1StringView("Supplier / Location"), 1170, 208, kLeft},
};

void paintStoreReport(QPainter &p, const QRectF &page, const QList<InventoryItemRecord> &items,
                      const QList<InventoryTransactionRecord> &movements) {
    PageSpace space(&p, page, PageOrientation::Landscape);
    const LocalizationManager *money = LocalizationManager::instance();
    const QString schoolName =
        paintedSetting(QStringLiteral("school_name"), QStringLiteral("Registered School"));
    const StoreStockSummary summary = summariseStoreStock(items);

    const RegisterHeading heading{
        .title =
            QStringLiteral("%1 \u2014 STOREKEEPER, KITCHEN & UNIFORM STOCK REPORT").arg(schoolName.toUpper()),
        .subtitle = QStringLiteral("Generated: %1")
                        .arg(Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm AP"))),
        .headline = QStringLiteral("SKUs: %1  |  Low Stock: %2  |  Value: %3")
                        .arg(QString::number(summary.items), QString::number(summary.low),
                             money->formatCurrency(summary.value)),
        .strip = documentPalette::amber,
        .columnRowHeight = 32,
    };
    paintRegisterHeading(p, heading, kColumns);

    qreal y = 154;
    // Sixteen rows of 32 from 154 end at 666. The movement band then starts at 682, and its six
    // rows of 26 run from 710 to 866. Changing a row limit or height moves everything below it.
    const qsizetype shown = qMin<qsizetype>(items.size(), kStoreReportItemRows);
    for (qsizetype i = 0; i < shown; ++i, y += 32) {
        const InventoryItemRecord &item = items.at(i);
        const bool low = isLowOnStock(item);
        p.setPen(QPen(colour("#e2e8f0"), 0.8));
        p.setBrush(colour(low ? "#fef2f2" : (i % 2 == 0 ? "#ffffff" : "#f8fafc")));
        p.drawRect(QRectF(36, y, 1342, 32));
        p.setPen(colour(low ? "#b91c1c" : "#0f172a"));
        // Paired with kColumns by index, so the order here must match the table there. A new
        // column needs an entry in both and a higher bound in the loop below.
        const QString cells[] = {
            item.item_code,
            item.item_name,
            item.category,
            QStringLiteral("%1 %2").arg(QString::number(item.quantity_in_stock), item.unit),
            QString::number(item.min_reorder_level),
            money->formatCurrency(item.unit_cost),
            money->formatCurrency(storeStockValue(item)),
            QStringLiteral("%1 (%2)").arg(item.supplier, item.location),
        };
        for (int c = 0; c < 8; ++c)
            drawFittedText(&p, registerCell(kColumns[c], y, 32), kColumns[c].flags, cells[c], 9, 7, low,
                           false);
    }

    if (movements.isEmpty()) return;
    // After the loop y is the foot of the last item row, and 16 units of space follow. With no
    // items the band sits at 170, the same gap below the first row's top at 154.
    y = items.isEmpty() ? 170 : y + 16;
    p.setPen(Qt::NoPen);
    p.setBrush(colour("#334155"));
    p.drawRect(QRectF(36, y, 1342, 28));
    p.setPen(colour("#ffffff"));
    drawFittedText(&p, QRectF(48, y, 1300, 28), kLeft,
                   QStringLiteral("RECENT STORE ISSUES, KITCHEN RATIONS & GOODS RECEIVED"), 10, 8, true,
                   false);
    y += 28;
    // Rows are taken from the front of the list, so the caller's order decides which movements are
    // printed.
    const qsizetype listed = qMin<qsizetype>(movements.size(), kStoreReportMovementRows);
    for (qsizetype i = 0; i < listed; ++i, y += 26) {
        const InventoryTransactionRecord &m = movements.at(i);
        p.setPen(QPen(colour("#e2e8f0"), 0.8));
        p.setBrush(colour("#ffffff"));
        p.drawRect(QRectF(36, y, 1342, 26));
        p.setPen(colour("#0f172a"));
        // The six values are filled in by a single arg call, so a "%1" typed into the notes stays
        // text and is not replaced by a later value.
        drawFittedText(&p, QRectF(48, y, 1318, 26), kLeft,
                       QStringLiteral("%1  |  %2  |  %3 (Qty %4)  |  Recipient/Dept: %5  |  %6")
                           .arg(m.tx_date, m.tx_type, m.item_name, QString::number(m.quantity),
                                m.recipient_name, m.notes),
                       9, 7, false, false);
    }
}

} // namespace

Money storeStockValue(const InventoryItemRecord &item) {
    qint64 cents = 0;
    const bool overflowed = qMulOverflow(item.unit_cost.cents(), qint64(item.quantity_in_stock), &cents);
    // The true product is negative when exactly one factor is below zero; a zero factor cannot
    // overflow. For example, 12 items at 25000 cents give 300000, and a stock of -12 gives
    // -300000.
    return saturated(cents, overflowed, (item.unit_cost.cents() < 0) != (item.quantity_in_stock < 0));
}

bool isLowOnStock(const InventoryItemRecord &item) {
    // Equality counts, so an item with both figures at zero is low as well.
    return item.min_reorder_level >= item.quantity_in_stock;
}

StoreStockSummary summariseStoreStock(const QList<InventoryItemRecord> &items) {
    StoreStockSummary summary;
    summary.items = int(items.size());
    for (const InventoryItemRecord &item : items) {
        if (isLowOnStock(item)) ++summary.low;
        // Clamped at each step, so a partial sum cannot wrap before the last item is added.
        summary.value = addSaturating(summary.value, storeStockValue(item));
    }
    return summary;
}

bool writeStoreStockReportPdf(const QList<InventoryItemRecord> &items,
                              const QList<InventoryTransactionRecord> &movements, const QString &path,
                              QString *error) {
    const PdfDocument document{
        .title = QStringLiteral("School Store Stock & Movement Report"),
        .orientation = PageOrientation::Landscape,
        .creator = QString(),
        .errorText = QStringLiteral("Cannot write store inventory PDF: %1"),
    };
    // The lambda holds both lists by reference, so it has to run before this function returns.
    return writePdfPage(
        path, document,
        [&](QPainter &painter, const QRectF &page) { paintStoreReport(painter, page, items, movements); },
        error);
}

} // namespace quellora
