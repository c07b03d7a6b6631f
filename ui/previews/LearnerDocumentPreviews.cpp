#include "ui/previews/LearnerDocumentPreviews.h"

#include "documents/notices/FeeNotices.h"
#include "ui/previews/DocumentPreview.h"

#include <QPainter>

namespace quellora {

void previewFeeNotices(QWidget *parent, const QList<StudentRecord> &learners, int noticesPerSheet,
                       const QString &termLabel, const QString &dueDate, const QString &paymentChannels,
                       const QString &remark) {
    if (learners.isEmpty()) return;
    const int perSheet = feeNoticesPerSheet(noticesPerSheet);
    const PreviewWindow window{
        .title = QStringLiteral("Print Preview \u2014 Multi-Up Fee Reminder Notices (%1 Students)")
                     .arg(learners.size()),
        .orientation = PageOrientation::Portrait,
        .size = QSize(980, 840),
    };
    runDocumentPreview(parent, window,
                       pagesPrinterPainter([&](QPainter &painter, const QRectF &page, const auto &newPage) {
                           paintFeeNoticeSheets(painter, page, learners, perSheet, termLabel, dueDate,
                                                paymentChannels, remark, newPage);
                       }));
}

} // namespace quellora
