/*
 * Opens the print preview of one payment's receipt, putting the receipt number in the window title
 * and painting the page from the payment and the learner.
 */
#include "ui/previews/FeeReceiptPreview.h"

#include "documents/receipts/FeeReceipt.h"
#include "ui/previews/DocumentPreview.h"

#include <QPainter>

namespace quellora {

void previewFeeReceipt(QWidget *parent, const FeeTransactionRecord &payment, const StudentRecord &learner) {
    const PreviewWindow window{
        .title = QStringLiteral("Print Preview \u2014 Official Fee Receipt (%1)").arg(payment.receipt_no),
        .orientation = PageOrientation::Portrait,
        .size = QSize(980, 780),
    };
    // Both records are captured by reference and read again at each repaint, until the modal call
    // returns.
    runDocumentPreview(parent, window, onePagePrinterPainter([&](QPainter &painter, const QRectF &page) {
                           paintFeeReceipt(&painter, page, payment, learner);
                       }));
}

} // namespace quellora
