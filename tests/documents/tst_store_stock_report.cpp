// The one-page store report: headline figures over the whole store, the rows that fit, low
// stock in red, the newest movements, and the writer's own failure text.

#include "core/curriculum/LocalizationManager.h"
#include "documents/store/StoreStockReport.h"
#include "support/DocumentTestCase.h"
#include "support/PdfProbe.h"

#include <QGuiApplication>
#include <QTest>

#include <limits>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// The top of the item row at index (from 0).
qreal itemRowTop(int index) {
    // Rows are 32 units tall and the first starts 154 units down, so index 2 gives 218. An index
    // one past the last printed row gives that row's bottom edge, which the movements band check
    // relies on.
    return 154 + 32 * index;
}

// Fixes colourAt's last argument to false for the whole file, so a check and the failure text from
// colourReport() read the point the same way.
QColor sampledAt(const QImage &page, qreal x, qreal y) {
    return PdfProbe::colourAt(page, QPointF(x, y), false);
}

QString colourReport(const QImage &page, qreal x, qreal y, const char *expected) {
    return u"expected %1 at %2,%3, found %4"_s.arg(QLatin1String(expected))
        .arg(x)
        .arg(y)
        .arg(sampledAt(page, x, y).name());
}

// The unit cost is in cents, so 1999 stands for KES 19.99. The id and item code stay at the
// record's defaults; a test that wants a code printed sets it itself.
InventoryItemRecord item(const QString &name, int stock, int reorder, qint64 unitCents) {
    InventoryItemRecord record;
    record.item_name = name;
    record.category = u"Stationery"_s;
    record.unit = u"Pcs"_s;
    record.quantity_in_stock = stock;
    record.min_reorder_level = reorder;
    record.unit_cost = Money::fromCents(unitCents);
    record.supplier = u"Text Book Centre"_s;
    record.location = u"Main School Store"_s;
    return record;
}

// These records go straight to the writer without being saved. The number n turns up in the
// quantity, recipient and note, so each movement's text is its own.
InventoryTransactionRecord movement(int n) {
    InventoryTransactionRecord record;
    record.tx_date = u"2026-03-01"_s;
    record.tx_type = u"OUT_ISSUED"_s;
    record.item_name = u"Chalk"_s;
    record.quantity = n;
    record.recipient_name = u"Recipient %1"_s.arg(n);
    record.notes = u"note %1"_s.arg(n);
    return record;
}

} // namespace

// QTest runs each private slot as a test and takes its rows from the slot of the same name ending
// in _data. The first test saves its records through DatabaseManager; the others hand records
// directly to the report code. Because emptyStore() expects the default heading after an earlier
// test has stored a school name, settings must not carry over from one test to the next. Q_OBJECT
// in a .cpp file needs the .moc include at the end.
class StoreStockReportTest : public DocumentTestCase {
    Q_OBJECT

public:
    // The report prints the time it was generated and the first test compares that text, so the
    // clock has to stand at a known moment.
    StoreStockReportTest() : DocumentTestCase(schoolDay()) {}

private slots:
    // Twenty items saved through the store, ten movements recorded: the page prints the first
    // sixteen items by name and the six newest movements, but counts and values all twenty.
    void moreItemsThanRowsAreCountedWhole() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->setSetting(u"school_name"_s, u"Greenfield Academy"_s));
        // "Item 01" .. "Item 20", saved in reverse so the list's order is the store's own.
        // Item 03 sits exactly at its reorder level and item 18 below it; both are low.
        Money value;
        for (int n = 20; n >= 1; --n) {
            // Item 03 holds 5 against a level of 5 and item 18 holds 1 against 2. The rest hold
            // 100 + n against 2, so the headline must count exactly two low items.
            const int stock = n == 3 ? 5 : n == 18 ? 1 : 100 + n;
            // Padding the number to two digits makes name order equal number order, and keeps one
            // item's name from being found inside another's.
            InventoryItemRecord record =
                item(u"Item %1"_s.arg(n, 2, 10, QLatin1Char('0')), stock, n == 3 ? 5 : 2, 250 * n);
            QString error;
            QVERIFY2(dbm->saveInventoryItem(record, &error), qPrintable(error));
            // The product is widened to 64 bits before multiplying. Item 20 adds 120 × 5000 cents,
            // which is KES 6,000.00.
            value += Money::fromCents(qint64(stock) * 250 * n);
        }
        const QList<InventoryItemRecord> items = dbm->fetchInventoryItems(QString(), QString()).value();
        QCOMPARE(items.size(), 20);
        // All ten issues draw on the last item in the list, Item 20, taking its stock from 120 to
        // 110. The loop order makes Recipient 10 the newest.
        for (int n = 1; n <= 10; ++n) {
            InventoryTransactionRecord issue;
            issue.item_id = items.at(19).id;
            issue.tx_type = u"OUT_ISSUED"_s;
            issue.quantity = 1;
            issue.recipient_name = u"Recipient %1"_s.arg(n);
            issue.notes = u"issue %1"_s.arg(n);
            QString error;
            QVERIFY2(dbm->recordStockMovement(issue, &error), qPrintable(error));
        }
        const QList<InventoryTransactionRecord> movements = dbm->fetchInventoryTransactions(0).value();
        QCOMPARE(movements.size(), 10);
        // Ten pieces at 5000 cents each have left the store, so the expected value falls by KES
        // 500.00.
        value -= Money::fromCents(10 * 250 * 20);
        // The items are read again because the earlier list was fetched before the issues and
        // still holds Item 20 at its old stock.
        const QList<InventoryItemRecord> issued = dbm->fetchInventoryItems(QString(), QString()).value();

        QTemporaryDir dir;
        const QString path = dir.filePath(u"School_Store_Inventory_Report.pdf"_s);
        // A starting text shows that a successful write leaves the caller's error string alone.
        QString error = u"untouched"_s;
        QVERIFY(writeStoreStockReportPdf(issued, movements, path, &error));
        QCOMPARE(error, u"untouched"_s);

        PdfProbe pdf(path);
        const PdfInfo info = pdf.info();
        QCOMPARE(info.pages, 1);
        QVERIFY(info.isA4());
        QVERIFY(!info.isPortrait());
        QCOMPARE(info.title, u"School Store Stock & Movement Report"_s);
        QString report;
        QVERIFY2(pdf.structureIsSound(&report), qPrintable(report));

        const QString text = pdf.text();
        const QString headline = u"SKUs: 20  |  Low Stock: 2  |  Value: %1"_s.arg(
            LocalizationManager::instance()->formatCurrency(value));
        // Both sides are simplified before comparing, since text taken from a PDF may space its
        // columns differently. This also drops the blanks at the start of the movement line.
        for (const QString &expected :
             {u"GREENFIELD ACADEMY — STOREKEEPER, KITCHEN & UNIFORM STOCK REPORT"_s,
              u"Generated: 2026-03-01 10:00 AM"_s, headline, u"Item Description"_s, u"Supplier / Location"_s,
              u"Text Book Centre (Main School Store)"_s,
              u"RECENT STORE ISSUES, KITCHEN RATIONS & GOODS RECEIVED"_s,
              u"  |  OUT_ISSUED  |  Item 20 (Qty 1)  |  Recipient/Dept: Recipient 10  |  issue 10"_s})
            QVERIFY2(text.simplified().contains(expected.simplified()),
                     qPrintable(expected + u"\n---\n"_s + text));
        // Items 17 to 19 have no row and must be absent. Item 20 has no row either, but the
        // movement lines name it, so its text is still found.
        for (int n = 1; n <= 20; ++n)
            QVERIFY2(text.contains(u"Item %1"_s.arg(n, 2, 10, QLatin1Char('0'))) == (n <= 16 || n == 20),
                     qPrintable(u"Item %1"_s.arg(n)));
        // The blank after the number stops "Recipient 1" from matching inside "Recipient 10". Six
        // movements fit, so numbers 5 to 10 show and 1 to 4 do not.
        for (int n = 1; n <= 10; ++n)
            QVERIFY2(text.contains(u"Recipient %1 "_s.arg(n)) == (n > 4),
                     qPrintable(u"Recipient %1"_s.arg(n)));

        // Item 03 (third row) is at its reorder level: a red row; the rows around it are striped.
        const QImage page = pdf.render(1, 150);
        // Rows count from 0, so row 2 is Item 03. Odd rows carry the stripe and even ones are
        // white, unless low stock turns the row red; row 15 is the last one printed.
        const struct {
            int row;
            const char *fill;
        } rows[] = {{0, "#ffffff"}, {1, "#f8fafc"}, {2, "#fef2f2"}, {3, "#f8fafc"}, {15, "#f8fafc"}};
        for (const auto &row : rows) {
            // Half of the 32-unit height puts the sample in the middle of the row, away from its
            // edges.
            const qreal y = itemRowTop(row.row) + 16;
            QVERIFY2(similarColour(sampledAt(page, 39, y), QColor::fromString(row.fill), 4),
                     qPrintable(colourReport(page, 39, y, row.fill)));
        }
        // The movements band starts 16 units under the sixteenth row.
        const qreal band = itemRowTop(16) + 16 + 14;
        // The sampled height is 666 + 16 + 14 = 696: the table's bottom edge, the gap, then 14
        // units into the band.
        QVERIFY2(similarColour(sampledAt(page, 1370, band), QColor::fromString("#334155")),
                 qPrintable(colourReport(page, 1370, band, "#334155")));
    }

    void lowStock_data() {
        QTest::addColumn<int>("stock");
        QTest::addColumn<int>("reorder");
        QTest::addColumn<bool>("low");
        // Reaching the level already counts as low, so the comparison includes equality.
        QTest::newRow("at the level") << 5 << 5 << true;
        QTest::newRow("below") << 4 << 5 << true;
        QTest::newRow("above") << 6 << 5 << false;
        // A level of 0 does not exempt an item: stock 0 is still at its level.
        QTest::newRow("empty, no level") << 0 << 0 << true;
    }
    void lowStock() {
        QFETCH(int, stock);
        QFETCH(int, reorder);
        QFETCH(bool, low);
        QCOMPARE(isLowOnStock(item(u"Chalk"_s, stock, reorder, 100)), low);
    }

    // The store takes unit costs up to 2^53 cents and any stock an int holds: a value beyond
    // what cents can count shows as the largest amount, never wrapped round to a small or
    // negative figure.
    void stockValueNeverWraps() {
        const Money largestCost = Money::fromCents(qint64(1) << 53);
        // One line alone overflows here: 2^20 pieces at 2^53 cents is 2^73, far past the 2^63 - 1
        // a qint64 holds, so the multiplication itself must stop at the limit.
        const StoreStockSummary one = summariseStoreStock({item(u"Gold"_s, 1 << 20, 0, largestCost.cents())});
        QCOMPARE(one.value, Money::fromCents(std::numeric_limits<qint64>::max()));
        // Each of the first two lines fits, as 1023 × 2^53 is just under 2^63, but their sum does
        // not. This tests the addition, and the chalk's further 300 cents must leave the total at
        // the limit.
        const StoreStockSummary two = summariseStoreStock({item(u"Gold"_s, 1023, 0, largestCost.cents()),
                                                           item(u"Silver"_s, 1023, 0, largestCost.cents()),
                                                           item(u"Chalk"_s, 3, 0, 100)});
        QCOMPARE(two.value, Money::fromCents(std::numeric_limits<qint64>::max()));
        QCOMPARE(two.items, 3);
        // Ordinary amounts stay exact: 3 × 100 + 2 × 50 = 400 cents.
        QCOMPARE(summariseStoreStock({item(u"Chalk"_s, 3, 0, 100), item(u"Pens"_s, 2, 0, 50)}).value,
                 Money::fromCents(400));
    }

    // No items: the headline reads zeros, and the movements band, when there is one, sits right
    // under the column header.
    void emptyStore_data() {
        QTest::addColumn<int>("movements");
        QTest::newRow("nothing at all") << 0;
        QTest::newRow("movements only") << 2;
    }
    void emptyStore() {
        QFETCH(int, movements);
        QList<InventoryTransactionRecord> list;
        for (int n = 1; n <= movements; ++n)
            list << movement(n);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"store.pdf"_s);
        QVERIFY(writeStoreStockReportPdf({}, list, path));
        PdfProbe pdf(path);
        QCOMPARE(pdf.info().pages, 1);
        const QString text = pdf.text();
        QVERIFY2(text.contains(u"REGISTERED SCHOOL — STOREKEEPER"_s), qPrintable(text));
        QVERIFY2(text.simplified().contains(u"SKUs: 0 | Low Stock: 0 | Value: KES 0.00"_s), qPrintable(text));
        QVERIFY(text.contains(u"Stock Value"_s));
        // The band's title appears just when there are movements to list under it.
        QCOMPARE(text.contains(u"RECENT STORE ISSUES"_s), movements > 0);
        const QImage page = pdf.render(1, 150);
        const char *expected = movements > 0 ? "#334155" : "#ffffff";
        // With no rows the band starts 16 units below 154, so 184 lies 14 units inside it. Without
        // movements the same point is bare paper.
        QVERIFY2(similarColour(sampledAt(page, 1370, 184), QColor::fromString(expected)),
                 qPrintable(colourReport(page, 1370, 184, expected)));
    }

    // Cells as the table prints them: an empty unit and location leave their blank and brackets.
    void emptyUnitAndLocation() {
        // Twelve pieces at 1999 cents make 23988 cents, the KES 239.88 expected both in the row
        // and in the headline.
        InventoryItemRecord chalk = item(u"Chalk"_s, 12, 2, 1999);
        chalk.item_code = u"STK-0001"_s;
        chalk.unit.clear();
        chalk.location.clear();
        QTemporaryDir dir;
        const QString path = dir.filePath(u"store.pdf"_s);
        QVERIFY(writeStoreStockReportPdf({chalk}, {}, path));
        const QString text = PdfProbe(path).text();
        for (const QString &expected :
             {u"STK-0001"_s, u"Stationery"_s, u"KES 19.99"_s, u"KES 239.88"_s, u"Text Book Centre ()"_s,
              u"SKUs: 1  |  Low Stock: 0  |  Value: KES 239.88"_s})
            QVERIFY2(text.simplified().contains(expected.simplified()),
                     qPrintable(expected + u"\n---\n"_s + text));
        // With the unit cleared, nothing but blanks may stand between stock, level and cost. The
        // word boundary keeps 12 from matching the end of a longer number.
        QVERIFY2(text.contains(QRegularExpression(u"\\b12\\s+2\\s+KES 19\\.99"_s)), qPrintable(text));
    }

    void unwritablePathGivesTheStoreError() {
        QTemporaryDir dir;
        // The folder "gone" is not created, so the file cannot be opened for writing.
        const QString path = dir.filePath(u"gone/store.pdf"_s);
        QString error;
        QVERIFY(!writeStoreStockReportPdf({}, {}, path, &error));
        // The message carries the full path as the caller gave it.
        QCOMPARE(error, u"Cannot write store inventory PDF: %1"_s.arg(path));
        QVERIFY(!QFileInfo::exists(path));
    }
};

// Fonts and painting in Qt need a QGuiApplication, so it is created before any test runs. The exit
// code is non-zero when a test fails.
int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    StoreStockReportTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_store_stock_report.moc"
