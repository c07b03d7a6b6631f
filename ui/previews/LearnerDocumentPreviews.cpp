#include "ui/previews/LearnerDocumentPreviews.h"

#include "documents/reportcards/ReportCard.h"
#include "documents/reportcards/StudentIdCards.h"
#include "ui/previews/DocumentPreview.h"

#include <QPainter>

namespace quellora {

void previewReportCard(QWidget *parent, const StudentRecord &learner,
                       const QList<AssessmentRecord> &assessments, const QString &term,
                       const QString &academicYear, const QString &classTeacherRemarks,
                       const QString &principalEndorsement, const QString &nextTermOpening) {
    const PreviewWindow window{
        .title = QStringLiteral("Print Preview \u2014 CBC Report Card (%1)").arg(learner.full_name),
        .orientation = PageOrientation::Portrait,
        .size = QSize(980, 780),
    };
    runDocumentPreview(parent, window, onePagePrinterPainter([&](QPainter &painter, const QRectF &page) {
                           paintReportCard(&painter, page, learner, assessments, term, academicYear,
                                           classTeacherRemarks, principalEndorsement, nextTermOpening);
                       }));
}

void previewIdCards(QWidget *parent, const QList<StudentRecord> &learners, bool proof) {
    const PreviewWindow window{
        .title = QStringLiteral("Print Preview \u2014 CR-80 Student Identity Cards"),
        .orientation = PageOrientation::Portrait,
        .size = QSize(980, 780),
    };
    runDocumentPreview(parent, window, onePagePrinterPainter([&](QPainter &painter, const QRectF &page) {
                           paintStudentIdCards(&painter, page, learners, proof);
                       }));
}

} // namespace quellora
