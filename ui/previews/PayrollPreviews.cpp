/*
 * Builds two payroll print previews over the same runDocumentPreview call. A payslip is one
 * portrait page named after the staff member and pay period, while the register lists many
 * payslips on landscape pages for one period.
 */
#include "ui/previews/PayrollPreviews.h"

#include "documents/payroll/PayrollRegister.h"
#include "documents/payroll/Payslip.h"
#include "ui/previews/DocumentPreview.h"

#include <QPainter>

namespace quellora {

void previewPayslip(QWidget *parent, const PayslipRecord &payslip) {
    const PreviewWindow window{
        .title = QStringLiteral("Print Preview \u2014 Payslip (%1 \u2014 %2)")
                     .arg(payslip.staff_name, payslip.pay_period),
        .orientation = PageOrientation::Portrait,
        .size = QSize(960, 820),
    };
    runDocumentPreview(parent, window, onePagePrinterPainter([&](QPainter &painter, const QRectF &page) {
                           paintPayslip(&painter, page, payslip);
                       }));
}

void previewPayrollRegister(QWidget *parent, const QList<PayslipRecord> &payslips, const QString &period) {
    if (payslips.isEmpty()) return;
    const PreviewWindow window{
        .title = QStringLiteral("Print Preview \u2014 Monthly Payroll Register (%1)").arg(period),
        .orientation = PageOrientation::Landscape,
        .size = QSize(1060, 760),
    };
    runDocumentPreview(parent, window,
                       pagesPrinterPainter([&](QPainter &painter, const QRectF &page, const auto &newPage) {
                           // newPage is passed on so that the register can continue on further
                           // sheets; the payslip painter gets no such callback and has to fit its
                           // single page.
                           paintPayrollRegisterPages(painter, page, payslips, period, newPage);
                       }));
}

} // namespace quellora
