#pragma once

// An exam paper on one A4 portrait page, as the question paper candidates write on or as the
// confidential marking scheme. Questions that do not fit are left off: there is no second page.

#include "core/academics/ExamPaper.h"

#include <QRectF>
#include <QString>

class QPainter;

namespace quellora {

// "QUELLORA|EXAM|<paper code>|<grade>|<subject>".
QString examPaperPayload(const ExamPaper &paper);

// The lowest a question may start on the page and still be drawn; the first is always drawn.
inline constexpr qreal kExamPaperLastQuestionTop = 1185;

// Paints the page over target (device units); the painter's state is as it was afterwards.
void paintExamPaper(QPainter *painter, const QRectF &target, const ExamPaper &paper, bool markingSchemeMode);

// The page as a one-page vector PDF; false with "Unable to open PDF file for writing: %1" when
// the file could not be written, an existing file then kept as it was.
bool exportExamPaperPdf(const ExamPaper &paper, bool markingSchemeMode, const QString &filePath,
                        QString *errorText = nullptr);

} // namespace quellora
