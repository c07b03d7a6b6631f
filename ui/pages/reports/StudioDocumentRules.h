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

// The sheets of many learners (the identity-card batch, the fee notices) are of the learners in
// scope; every other template is the document of the one learner chosen.
inline bool studioTemplateIsOneLearners(int templateIndex) {
    return templateIndex != IdCardBatchTemplate && templateIndex != FeeNoticesTemplate;
}

// What the studio says in place of a document when its learner box chooses nobody: the title, and
// the sentence for a text typed that found nobody (typed) or for a box left with no learner.
inline QString studioNobodyChosenTitle() {
    return QStringLiteral("No Learner Chosen");
}
inline QString studioNobodyChosenText(bool typed) {
    return typed ? QStringLiteral("No learner in your list has the admission number or name typed in the "
                                  "Learner box, so no document is shown. Type it again or choose the "
                                  "learner from the list.")
                 : QStringLiteral("No learner is chosen in the Learner box, so no document is shown. Choose "
                                  "the learner from the list.");
}

} // namespace quellora
