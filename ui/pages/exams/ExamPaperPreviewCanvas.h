#pragma once

#include "core/academics/ExamPaper.h"

#include <QWidget>

namespace quellora {

// The builder's live page: the held paper drawn as a page of A4 proportion centred on a grey
// desk. The builder replaces paper and showMarkingScheme and asks for a repaint.
class ExamPaperPreviewCanvas : public QWidget {
public:
    explicit ExamPaperPreviewCanvas(QWidget *parent = nullptr);
    ~ExamPaperPreviewCanvas() override;

    // The page's rectangle at a widget size: the largest of A4 proportion that leaves 8 pixels
    // on every side, centred; empty when the widget is too small to hold any page.
    static QRectF pageRectangle(const QSizeF &widgetSize);

    ExamPaper paper;
    bool showMarkingScheme = false;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quellora
