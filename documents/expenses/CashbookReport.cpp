/*
 * Lays out a cashbook as a landscape PDF table. The book is built from fees and expenses once, its
 * row count fixes the number of pages, and each page then paints its own slice of the rows from
 * that same book. The headline figures are the book's totals and not sums of the page, so they
 * agree on every page. The closing bar with the net position is drawn on the last page only,
 * directly under the last row.
 */
#include "documents/expenses/CashbookReport.h"

#include "core/curriculum/LocalizationManager.h"
#include "core/finance/Cashbook.h"
#include "documents/kit/DocumentKit.h"
#include "documents/kit/PdfOutput.h"
#include "documents/kit/RegisterPage.h"
#include "documents/kit/SchoolProfile.h"

#include <QPainter>

namespace quellora {

namespace {

constexpr int kLeft = documentAlign::left;
constexpr int kRight = documentAlign::right;

// Takes plain literals, so a caller can choose between two colours in a conditional expression.
QColor colour(const char *text) {
    return documentColour(QLatin1StringView(text));
}

// Each column starts where the one before ends, from 36 to 1164 + 214 = 1378. The row rectangles,
// 1342 wide from 36, rely on that sum, and the cells of a row are matched to these entries by
// position.
const RegisterColumn kColumns[] = {
    {QLatin1StringView("Date"), 36, 114, kLeft},
    {QLatin1StringView("Receipt / Vch"), 150, 150, kLeft},
    {QLatin1StringView("Account / Category"), 300, 210, kLeft},
    {QLatin1StringView("Particulars (Payer / Payee)"), 510, 440, kLeft},
    {QLatin1StringView("Receipts (+ In)"), 950, 214, kRight},
    {QLatin1StringView("Payments (- Out)"), 1164, 214, kRight},
};

void paintCashbookPage(QPainter &p, const QRectF &page, const Cashbook &book, const QString &schoolName,
                       const QString &period, int pageNumber, int pageCount) {
    PageSpace space(&p, page, PageOrientation::Landscape);
    const LocalizationManager *money = LocalizationManager::instance();
    // Zero and negative amounts become a dash, so a row shows a figure only on the side where
    // money moved.
    const auto moneyCell = [money](Money amount) {
        return amount.isPositive() ? money->formatCurrency(amount) : QStringLiteral("\u2014");
    };

    const RegisterHeading heading{
        .title =
            QStringLiteral("%1 \u2014 SCHOOL CASHBOOK & INCOME vs. EXPENDITURE").arg(schoolName.toUpper()),
        .subtitle = QStringLiteral("Period: %1   |   Page %2 of %3")
                        .arg(period, QString::number(pageNumber), QString::number(pageCount)),
        .headline = QStringLiteral("In: %1   |   Out: %2   |   Net: %3")
                        .arg(money->formatCurrency(book.total_in), money->formatCurrency(book.total_out),
                             money->formatCurrency(book.net())),
        .strip = QLatin1StringView("#059669"),
        .columnRowHeight = 34,
    };
    paintRegisterHeading(p, heading, kColumns);

    // With 45 rows, page 3 starts at index 40 and ends before 45, the smaller of 45 and 60. An
    // empty book gives 0 and 0, so the loop does not run.
    const qsizetype first = qsizetype(kCashbookRowsPerPage) * (pageNumber - 1);
    const qsizetype last = qMin(book.rows.size(), first + kCashbookRowsPerPage);
    qreal y = 156;
    for (qsizetype i = first; i < last; ++i, y += 34) {
        const CashbookRow &row = book.rows.at(i);
        p.setPen(QPen(colour("#e2e8f0"), 0.8));
        // Counted from the top of the page, so each page opens with a white row even if the rows
        // per page become an odd number.
        p.setBrush(colour((i - first) % 2 == 0 ? "#ffffff" : "#f8fafc"));
        p.drawRect(QRectF(36, y, 1342, 34));
        // The pen that drew the pale row border would also colour the text, so it is changed
        // between the two.
        p.setPen(colour("#0f172a"));
        const QString cells[] = {row.date,        row.reference,          row.account,
                                 row.particulars, moneyCell(row.cash_in), moneyCell(row.cash_out)};
        for (int c = 0; c < 6; ++c)
            drawFittedText(&p, registerCell(kColumns[c], y, 34), kColumns[c].flags, cells[c], 10, 7, c == 1,
                           false);
    }

    // The position left by the row loop is used below. After a full page it is 156 + 20 * 34 =
    // 836, which puts the bar at 842 to 880; after an empty one the bar sits at 162.
    if (pageNumber != pageCount) return;
    y += 6;
    p.setPen(QPen(colour("#0f172a"), 1.5));
    p.setBrush(colour("#ecfdf5"));
    p.drawRect(QRectF(36, y, 1342, 38));
    p.setPen(colour("#065f46"));
    drawFittedText(&p, QRectF(48, y, 860, 38), kLeft,
                   QStringLiteral("NET CASH POSITION (TOTAL FEE RECEIPTS LESS APPROVED EXPENSES): %1")
                       .arg(money->formatCurrency(book.net())),
                   11, 8, true, false);
    // Both totals stand under their own columns, inset by 6 units: this one runs from 956 to 1158
    // in a column from 950 to 1164.
    drawFittedText(&p, QRectF(956, y, 202, 38), kRight, money->formatCurrency(book.total_in), 11, 8, true,
                   false);
    drawFittedText(&p, QRectF(1170, y, 202, 38), kRight, money->formatCurrency(book.total_out), 11, 8, true,
                   false);
}

} // namespace

int cashbookPageCount(int rows) {
    // Rounds up: 40 rows give 59 / 20 = 2 pages and 41 give 60 / 20 = 3. No rows give 19 / 20 = 0,
    // which is raised to 1.
    return qMax(1, (rows + kCashbookRowsPerPage - 1) / kCashbookRowsPerPage);
}

bool writeCashbookPdf(const QList<FeeTransactionRecord> &fees, const QList<ExpenseRecord> &expenses,
                      const QString &period, const QString &path, QString *error) {
    const PdfDocument document{
        .title = QStringLiteral("School Cashbook & Income/Expenditure Report"),
        .orientation = PageOrientation::Landscape,
        .creator = QString(),
        .errorText = QStringLiteral("Cannot write cashbook PDF: %1"),
    };
    const Cashbook book = buildCashbook(fees, expenses);
    const int pages = cashbookPageCount(int(book.rows.size()));
    return writePdfDocument(
        path, document,
        [&](QPainter &painter, const QRectF &page, const std::function<bool()> &newPage) {
            const QString schoolName =
                paintedSetting(QStringLiteral("school_name"), QStringLiteral("Registered School"));
            for (int n = 1; n <= pages; ++n) {
                // The first page is already open when painting starts, so a new one is asked for
                // only from the second on. If that fails, painting stops; this function has no
                // result of its own, and the caller gets what the writer returns.
                if (n > 1 && !newPage()) return;
                paintCashbookPage(painter, page, book, schoolName, period, n, pages);
            }
        },
        error);
}

} // namespace quellora
