/*
 * Paints the exam page a builder holds, or a sheet giving the reason when the school profile could
 * not be read. Each paint computes the page from the widget's current size, reads the profile
 * again and hands the public paper and showMarkingScheme to paintExamPaper, so a change to either
 * shows at the next repaint.
 */
#include "ui/pages/exams/ExamPaperPreviewCanvas.h"

#include "documents/exams/ExamPaperDocument.h"
#include "documents/kit/SchoolProfile.h"

#include <QPainter>

namespace quellora {

namespace {

// Page width over page height for 1000 by 1414 units.
constexpr qreal kPageAspect = 0.7072135785007072;
constexpr qreal kDeskMargin = 8;

} // namespace

ExamPaperPreviewCanvas::ExamPaperPreviewCanvas(QWidget *parent) : QWidget(parent) {}

ExamPaperPreviewCanvas::~ExamPaperPreviewCanvas() = default;

// Width or height limits the page, whichever runs out first. A widget of 416 by 1016 has 400 by
// 1000 of room; 1000 tall would need 707 across, so the page is 400 wide and about 566 high.
QRectF ExamPaperPreviewCanvas::pageRectangle(const QSizeF &widgetSize) {
    const qreal room = widgetSize.width() - 2 * kDeskMargin;
    const qreal tall = widgetSize.height() - 2 * kDeskMargin;
    if (room <= 0 || tall <= 0) return {};
    const qreal width = qMin(room, tall * kPageAspect);
    const qreal height = width == room ? room / kPageAspect : tall;
    return QRectF((widgetSize.width() - width) / 2, (widgetSize.height() - height) / 2, width, height);
}

void ExamPaperPreviewCanvas::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromString("#e2e8f0"));
    const QRectF page = pageRectangle(QSizeF(size()));
    if (page.isEmpty()) return;
    QColor shadow = QColor::fromString("#0f172a");
    shadow.setAlpha(40);
    painter.fillRect(page.translated(3, 4), shadow);
    // Never a paper headed with a made-up school: the sheet says why it shows none.
    const Fetched<SchoolProfile> school = readSchoolProfile();
    if (!school.ok()) {
        painter.fillRect(page, Qt::white);
        painter.setPen(QColor::fromString("#0f172a"));
        painter.drawText(page.adjusted(24, 24, -24, -24), Qt::AlignCenter | Qt::TextWordWrap,
                         unreadSchoolProfileText(school, QStringLiteral("no paper is shown")));
        return;
    }
    const PaintedSchool painted(school.value());
    paintExamPaper(&painter, page, paper, showMarkingScheme);
}

} // namespace quellora
