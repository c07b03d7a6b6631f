/*
 * Lays out a period's payslips as a wide ruled table and writes it as a PDF. The writer hands a
 * painting callback to the PDF kit, which gives it a painter, a page rectangle and a way to start
 * a new page. The callback cuts the list into page-sized slices and paints each one, with heading,
 * rows and totals. Column positions, money amounts and sums are tied together by index, so the
 * tables at the top and the loops below must change together. Nothing is kept between pages, so
 * totals cover one page and are not carried forward.
 */
#include "documents/payroll/PayrollRegister.h"

#include "core/curriculum/LocalizationManager.h"
#include "documents/kit/DocumentKit.h"
#include "documents/kit/PdfOutput.h"
#include "documents/kit/RegisterPage.h"
#include "documents/kit/SchoolProfile.h"

#include <QPainter>

#include <array>

namespace quellora {

namespace {

// Each column starts where the one before it ends: 36 + 80 = 116, 116 + 210 = 326, and so on to
// 1186 + 192 = 1378, the right edge of the 1342 wide rows drawn from 36. Changing a width means
// moving every later column. The order matters too: the painting loops treat indexes 0, 1 and 9 as
// text and 2 to 8 as money.
const RegisterColumn kColumns[] = {
    {QLatin1StringView("Staff No"), 36, 80, documentAlign::left},
    {QLatin1StringView("Full Name"), 116, 210, documentAlign::left},
    {QLatin1StringView("Basic"), 326, 140, documentAlign::right},
    {QLatin1StringView("Gross Pay"), 466, 130, documentAlign::right},
    {QLatin1StringView("NSSF"), 596, 110, documentAlign::right},
    {QLatin1StringView("SHIF"), 706, 110, documentAlign::right},
    {QLatin1StringView("H. Levy"), 816, 110, documentAlign::right},
    {QLatin1StringView("PAYE"), 926, 120, documentAlign::right},
    {QLatin1StringView("Net Pay"), 1046, 140, documentAlign::right},
    {QLatin1StringView("Status / Ref"), 1186, 192, documentAlign::left},
};
// Taken from the table itself, so the loops follow its length, but the index tests inside them do
// not.
constexpr std::size_t kColumnCount = std::size(kColumns);

// A taller band than the other registers', with larger type and the page number in amber.
const RegisterHeadingLayout kHeadingLayout{
    .band = {36, 36, 1342, 82},
    .title = {{56, 44, 860, 32}, 20, 12},
    .subtitle = {{56, 80, 860, 22}, 12, 8, documentPalette::border},
    .headline = {{1100, 56, 254, 40}, 14, 10, QLatin1StringView("#fbbf24")},
    .columnRowTop = 136,
};

// The seven money columns, from "Basic" to "Net Pay", as they are summed per page.
std::array<Money, 7> amountsOf(const PayslipRecord &slip) {
    // The order must match columns 2 to 8, because column c prints entry c - 2: "Basic" is entry 0
    // and "Net Pay" entry 6. Swapping two fields here would put amounts under the wrong heading
    // without any error.
    return {slip.basic_salary,           slip.gross_pay, slip.nssf_deduction, slip.shif_deduction,
            slip.housing_levy_deduction, slip.paye_tax,  slip.net_pay};
}

} // namespace

int payrollRegisterPageCount(qsizetype rows) {
    // Rounds up by adding one less than a page before dividing: 22 rows give 43 / 22 = 1 page, 23
    // rows give 44 / 22 = 2.
    return rows <= 0 ? 0 : int((rows + kPayrollRegisterRowsPerPage - 1) / kPayrollRegisterRowsPerPage);
}

void paintPayrollRegisterPage(QPainter *painter, const QRectF &target, const QList<PayslipRecord> &rows,
                              const QString &period, int pageNumber, int pageCount) {
    if (!painter) return;
    PageSpace space(painter, target, PageOrientation::Landscape);
    QPainter &p = *painter;
    const LocalizationManager *money = LocalizationManager::instance();
    const QString schoolName =
        paintedSetting(QStringLiteral("school_name"), QStringLiteral("Registered School"));

    // The column row starts at 136 in the layout and is 34 high, so it ends at 170, where the
    // first payslip row begins. Change either number and the starting y below has to follow.
    const RegisterHeading heading{
        .title = QStringLiteral("%1 \u2014 OFFICIAL MONTHLY PAYROLL REGISTER").arg(schoolName.toUpper()),
        .subtitle =
            QStringLiteral("Pay Period: %1   |   Statutory Breakdown (PAYE, SHIF, NSSF, Housing Levy)")
                .arg(period),
        .headline = QStringLiteral("Page %1 of %2").arg(pageNumber).arg(pageCount),
        .strip = documentPalette::amber,
        .columnRowHeight = 34,
        .layout = kHeadingLayout,
    };
    paintRegisterHeading(p, heading, kColumns);

    // Starts afresh on each call, which is what makes the totals row belong to this page alone.
    std::array<Money, 7> sums{};
    // With 22 rows of 32 the table reaches 170 + 704 = 874, and the totals row ends at 912. More
    // rows per page would push the totals further down, since nothing here checks the height.
    qreal y = 170;
    for (qsizetype i = 0; i < rows.size(); ++i, y += 32) {
        const PayslipRecord &slip = rows[i];
        outlineShapes(p, documentPalette::track, 1,
                      i % 2 == 0 ? documentPalette::paper : documentPalette::panel);
        p.drawRect(QRectF(36, y, 1342, 32));
        p.setPen(documentColour(documentPalette::ink));
        const std::array<Money, 7> amounts = amountsOf(slip);
        // Both values go into one arg call, so a percent sign followed by a digit in the status is
        // not taken as a place for the reference. Status "Paid" with reference "X1" prints "Paid
        // (X1)"; without a reference the brackets are left out.
        const QString statusAndRef =
            slip.payment_ref.isEmpty() ? slip.payment_status
                                       : QStringLiteral("%1 (%2)").arg(slip.payment_status, slip.payment_ref);
        for (std::size_t c = 0; c < kColumnCount; ++c) {
            QString text;
            if (c == 0)
                text = slip.staff_no;
            else if (c == 1)
                text = slip.staff_name;
            else if (c == 9)
                text = statusAndRef;
            else
                text = money->formatCurrency(amounts[c - 2]);
            // Text may shrink from size 10 to 7 to fit its cell, and only column 8, the net pay,
            // is bold.
            drawFittedText(&p, registerCell(kColumns[c], y, 32), kColumns[c].flags, text, 10, 7, c == 8,
                           false);
        }
        for (std::size_t a = 0; a < sums.size(); ++a)
            sums[a] += amounts[a];
    }

    // After the loop y is the bottom of the last row, so the totals sit directly under it on a
    // short page: 5 rows put them at 170 + 160 = 330.
    outlineShapes(p, documentPalette::navy, 1.5, documentPalette::band);
    p.drawRect(QRectF(36, y, 1342, 38));
    p.setPen(documentColour(documentPalette::navy));
    for (std::size_t c = 0; c < kColumnCount; ++c) {
        QString text;
        if (c == 0)
            text = QStringLiteral("TOTALS");
        else if (c == 1)
            text = QStringLiteral("%1 Staff").arg(rows.size());
        else if (c == 9)
            text = period;
        else
            text = money->formatCurrency(sums[c - 2]);
        drawFittedText(&p, registerCell(kColumns[c], y, 38), kColumns[c].flags, text, 10, 7, true, false);
    }
}

void paintPayrollRegisterPages(QPainter &painter, const QRectF &page, const QList<PayslipRecord> &payslips,
                               const QString &period, const std::function<bool()> &newPage) {
    const int pageCount = payrollRegisterPageCount(payslips.size());
    for (int number = 1; number <= pageCount; ++number) {
        // The first page is taken as ready, so newPage is called only from the second on, and
        // before anything of that page is painted.
        if (number > 1 && !newPage()) return;
        paintPayrollRegisterPage(
            &painter, page,
            payslips.mid(qsizetype(number - 1) * kPayrollRegisterRowsPerPage, kPayrollRegisterRowsPerPage),
            period, number, pageCount);
    }
}

bool writePayrollRegisterPdf(const QList<PayslipRecord> &payslips, const QString &period, const QString &path,
                             QString *error) {
    // Tested before the PDF kit is called, since an empty list has no pages to paint. The error
    // pointer is optional, so it is checked before use.
    if (payslips.isEmpty()) {
        if (error) *error = QStringLiteral("No payroll records generated for %1.").arg(period);
        return false;
    }
    const PdfDocument document{
        .title = QStringLiteral("Monthly Payroll Register - %1").arg(period),
        .orientation = PageOrientation::Landscape,
        .creator = QString(),
        .errorText = QStringLiteral("Unable to create PDF file: %1"),
    };
    return writePdfDocument(
        path, document,
        [&](QPainter &painter, const QRectF &page, const std::function<bool()> &newPage) {
            paintPayrollRegisterPages(painter, page, payslips, period, newPage);
        },
        error);
}

} // namespace quellora
