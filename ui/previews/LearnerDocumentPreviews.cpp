/*
 * Opens the print previews of the documents made out to learners. Single-page documents go through
 * previewLearnerPage, which builds the window and wraps the painter; fee notices and identity
 * cards can run over several sheets, so they build their own window and use pagesPrinterPainter.
 * The painters capture their arguments by reference, which holds because each preview blocks until
 * its dialog is closed. Fee notices without learners and a report card without assessments stop
 * before a window is opened.
 */
#include "ui/previews/LearnerDocumentPreviews.h"

#include "documents/certificates/LeavingCertificate.h"
#include "documents/certificates/MeritCertificate.h"
#include "documents/circulars/EndOfTermCircular.h"
#include "documents/notices/FeeNotices.h"
#include "documents/permits/ExamPermit.h"
#include "documents/reportcards/ReportCard.h"
#include "documents/reportcards/StudentIdCards.h"
#include "ui/previews/DocumentPreview.h"
#include "ui/widgets/Prompts.h"

#include <QPainter>

namespace quellora {

namespace {

// A one-page document made out to a learner, its window titled with the learner's name.
void previewLearnerPage(QWidget *parent, const QString &document, const StudentRecord &learner,
                        PageOrientation orientation, QSize size, const PagePainter &paint) {
    const PreviewWindow window{
        .title = QStringLiteral("Print Preview \u2014 %1 (%2)").arg(document, learner.full_name),
        .orientation = orientation,
        .size = size,
    };
    // The handler copies paint, but the copy still refers to the calling function's arguments, so
    // this has to stay a blocking call.
    runDocumentPreview(parent, window, onePagePrinterPainter(paint));
}

} // namespace

void previewFeeNotices(QWidget *parent, const QList<StudentRecord> &learners, int noticesPerSheet,
                       const QString &termLabel, const QString &dueDate, const QString &paymentChannels,
                       const QString &remark) {
    // An empty list ends here without a message, so a caller that wants the user told does so
    // itself.
    if (learners.isEmpty()) return;
    // The requested number is settled once, before the dialog, so each repaint lays out the sheets
    // with the same count.
    const int perSheet = feeNoticesPerSheet(noticesPerSheet);
    // The title counts learners, not sheets: nine learners read "(9 Students)" whatever the number
    // per sheet.
    const PreviewWindow window{
        .title = QStringLiteral("Print Preview \u2014 Multi-Up Fee Reminder Notices (%1 Students)")
                     .arg(learners.size()),
        .orientation = PageOrientation::Portrait,
        .size = QSize(980, 840),
    };
    runDocumentPreview(parent, window,
                       pagesPrinterPainter([&](QPainter &painter, const QRectF &page, const auto &newPage) {
                           // The painter gets the whole list at each paint request and moves to a
                           // further sheet through newPage, which answers false when the printer
                           // cannot start one.
                           paintFeeNoticeSheets(painter, page, learners, perSheet, termLabel, dueDate,
                                                paymentChannels, remark, newPage);
                       }));
}

void previewMeritCertificate(QWidget *parent, const StudentRecord &learner, const QString &title,
                             const QString &citation) {
    // The landscape sheet gets a window wider than it is high, 1040 by 760, where the portrait
    // documents here ask for 980 across.
    previewLearnerPage(parent, QStringLiteral("Merit Certificate"), learner, PageOrientation::Landscape,
                       QSize(1040, 760), [&](QPainter &painter, const QRectF &page) {
                           paintMeritCertificate(&painter, page, learner, title, citation);
                       });
}

// The date of leaving is text and reaches the painter as given; it is neither parsed nor checked
// on the way.
void previewLeavingCertificate(QWidget *parent, const StudentRecord &learner, const QString &dateOfLeaving,
                               const QString &conduct, const QString &remarks) {
    previewLearnerPage(parent, QStringLiteral("Official Leaving Certificate"), learner,
                       PageOrientation::Portrait, QSize(980, 840),
                       [&](QPainter &painter, const QRectF &page) {
                           paintLeavingCertificate(&painter, page, learner, dateOfLeaving, conduct, remarks);
                       });
}

void previewExamPermit(QWidget *parent, const StudentRecord &learner, const QString &examinationTitle,
                       const QString &deskNumber) {
    previewLearnerPage(parent, QStringLiteral("Examination Clearance Permit"), learner,
                       PageOrientation::Portrait, QSize(980, 840),
                       [&](QPainter &painter, const QRectF &page) {
                           paintExamPermit(&painter, page, learner, examinationTitle, deskNumber);
                       });
}

// Six strings follow the learner, so swapping two of them, such as closingDate and reopeningDate,
// still compiles. The painter takes them in this same order.
void previewCircular(QWidget *parent, const StudentRecord &learner, const QString &term,
                     const QString &academicYear, const QString &closingDate, const QString &reopeningDate,
                     const QString &guidance, const QString &nextTermFees) {
    previewLearnerPage(parent, QStringLiteral("End-of-Term Circular Letter"), learner,
                       PageOrientation::Portrait, QSize(980, 840),
                       [&](QPainter &painter, const QRectF &page) {
                           paintEndOfTermCircular(&painter, page, learner, term, academicYear, closingDate,
                                                  reopeningDate, guidance, nextTermFees);
                       });
}

void previewReportCard(QWidget *parent, const ReportCardData &card, const QString &term,
                       const QString &academicYear, const QString &classTeacherRemarks,
                       const QString &principalEndorsement, const QString &nextTermOpening) {
    // A card without a mark of its term would show a failing mean as the learner's result.
    if (card.assessments.isEmpty()) {
        Prompts::instance()->warning(parent, reportCardNoMarksTitle(),
                                     reportCardNoMarksRefusal(card.learner, term, academicYear));
        // Returning before the window opens also keeps such a card from being printed, since
        // printing starts from the preview.
        return;
    }
    // The learner is taken from the card itself, so the window title and the painted page cannot
    // name different learners.
    previewLearnerPage(parent, QStringLiteral("CBC Report Card"), card.learner, PageOrientation::Portrait,
                       QSize(980, 780), [&](QPainter &painter, const QRectF &page) {
                           paintReportCard(&painter, page, card, term, academicYear, classTeacherRemarks,
                                           principalEndorsement, nextTermOpening);
                       });
}

// The proof flag goes only to the painter; the window title is the same with or without it.
void previewIdCards(QWidget *parent, const QList<StudentRecord> &learners, bool proof) {
    const PreviewWindow window{
        .title = QStringLiteral("Print Preview \u2014 CR-80 Student Identity Cards"),
        .orientation = PageOrientation::Portrait,
        .size = QSize(980, 780),
    };
    runDocumentPreview(
        parent, window,
        pagesPrinterPainter([&](QPainter &painter, const QRectF &page, const std::function<bool()> &newPage) {
            // As with the fee notices, one call receives all the learners, and newPage separates
            // the sheets within a single paint request.
            paintStudentIdCardSheets(painter, page, learners, proof, newPage);
        }));
}

} // namespace quellora
