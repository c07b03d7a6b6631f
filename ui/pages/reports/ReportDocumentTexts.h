#pragma once

#include <QString>

namespace quellora {

// The texts the report studio puts onto its documents. The studio edits them in its visual
// editor and hands a copy to the canvas and to the output actions with every document.
struct ReportDocumentTexts {
    QString teacherRemarks;
    QString principalRemarks;
    QString nextTermOpens = QStringLiteral("Tuesday, 5th January 2027");
    QString termClosing = QStringLiteral("Friday, 27th November 2026");
    QString certificateTitle = QStringLiteral("Certificate of Academic & CBC Competency Excellence");
    QString certificateCitation = QStringLiteral(
        "In recognition of outstanding academic mastery, exemplary leadership, Digital Literacy, "
        "and Critical Thinking in Grade 8 (JSS) during the 2026 Academic Session.");
    // Shown and edited in the studio only; it reaches no document.
    QString circularHeading = QStringLiteral("End-of-Term Valedictory & Academic Progress Circular");
    QString circularMessage;
    QString nextTermFees = QStringLiteral("KES 32,500");
    QString noticeDueWindow = QStringLiteral("14 Days");
    QString paymentInstructions;
    QString term = QStringLiteral("Term 3");
    QString academicYear = QStringLiteral("2026");
};

// The studio's templates, in the order of its template combo; the index is what the canvas,
// the previews and the exports switch on.
enum ReportTemplate {
    ReportCardTemplate = 0,
    IdCardProofTemplate = 1,
    IdCardBatchTemplate = 2,
    FeeReceiptTemplate = 3,
    MeritCertificateTemplate = 4,
    CircularTemplate = 5,
    FeeNoticesTemplate = 6,
    LeavingCertificateTemplate = 7,
    ExamPermitTemplate = 8,
    ReportTemplateCount = 9
};

// What an output action of the studio works on: the page's state at the click.
struct StudioOutputRequest {
    int templateIndex = ReportCardTemplate;
    // The learner combo's current learner id; 0 when the combo is empty.
    int learnerId = 0;
    ReportDocumentTexts texts;
    // The text of the print-template tab, including anything typed into it.
    QString latexSource;
};

} // namespace quellora
