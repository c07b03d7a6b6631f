#pragma once

// Texts of the studio's documents that the on-screen canvas and the printed or exported copy
// must build alike, so the page on screen is the page on paper.

#include "ui/pages/reports/ReportDocumentTexts.h"

#include <QString>

namespace quellora {

// "2026 Term 3 Summative Assessments". Filled in one pass, so a term or year that itself holds
// "%1" stays as typed.
inline QString studioExamTitle(const QString &academicYear, const QString &term) {
    return QStringLiteral("%1 %2 Summative Assessments").arg(academicYear, term);
}

// "DESK-05" for learner 5, "DESK-123" for learner 123.
inline QString studioDeskNumber(int learnerId) {
    return QStringLiteral("DESK-%1").arg(learnerId, 2, 10, QLatin1Char('0'));
}

// The print-template tab holds the report card's source for every template but the identity
// cards and the receipt, so typesetting or saving it hands out a report card.
inline bool studioLatexIsReportCard(int templateIndex) {
    return templateIndex != IdCardProofTemplate && templateIndex != IdCardBatchTemplate &&
           templateIndex != FeeReceiptTemplate;
}

} // namespace quellora
