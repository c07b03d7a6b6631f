#pragma once

// The cohort analysis on one A4 portrait page: the headline figures, the first nine learning
// areas and the ten best learners. Longer lists are cut, never carried to a second page.

#include "core/academics/ExamAnalysisResult.h"

#include <QRectF>
#include <QString>

class QPainter;

namespace quellora {

// "QUELLORA|EXAM_ANALYSIS|<cohort>|<term>|<mean, one decimal>".
QString examAnalysisPayload(const ExamAnalysisResult &analysis);

// Paints the page over target (device units); the painter's state is as it was afterwards.
void paintExamAnalysisReport(QPainter *painter, const QRectF &target, const ExamAnalysisResult &analysis);

// The page as a one-page vector PDF; false with "Unable to open PDF file for writing: %1" when
// the file could not be written, an existing file then kept as it was.
bool exportExamAnalysisPdf(const ExamAnalysisResult &analysis, const QString &filePath,
                           QString *errorText = nullptr);

} // namespace quellora
