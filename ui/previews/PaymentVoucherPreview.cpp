/*
 * Shows the payment voucher of one expense in a portrait print preview. The window title carries
 * the voucher number, and the callback given to runDocumentPreview has paintPaymentVoucher draw
 * the expense on a single page.
 */
#include "ui/previews/PaymentVoucherPreview.h"

#include "documents/expenses/PaymentVoucher.h"
#include "ui/previews/DocumentPreview.h"

#include <QPainter>

namespace quellora {

void previewPaymentVoucher(QWidget *parent, const ExpenseRecord &expense) {
    const PreviewWindow window{
        .title = QStringLiteral("Print Preview \u2014 Payment Voucher %1").arg(expense.voucher_no),
        .orientation = PageOrientation::Portrait,
        .size = QSize(900, 740),
    };
    runDocumentPreview(parent, window, onePagePrinterPainter([&](QPainter &painter, const QRectF &page) {
                           paintPaymentVoucher(&painter, page, expense);
                       }));
}

} // namespace quellora
