#pragma once

#include "core/dashboards/DashboardSummary.h"

#include <QWidget>

class QPainter;

namespace quellora {

// The dashboard's chart panel: six charts of one summary record, painted side by side by the
// program itself. Every paint draws every chart afresh from the summary; nothing else is kept.
class GpuAnalyticsWidget : public QWidget {
    Q_OBJECT

public:
    explicit GpuAnalyticsWidget(QWidget *parent = nullptr);
    ~GpuAnalyticsWidget() override;

    void setSummary(const DashboardSummary &summary);
    // Stored only: every role sees the same charts.
    void setViewerRole(const QString &role);
    // Chooses the columns and the fixed height for the page's width; a repeat in the same band
    // with the height still in place changes nothing.
    void adaptToWidth(int width);

    int columnCount() const { return m_columnCount; }
    const DashboardSummary &summary() const { return m_summary; }
    QString viewerRole() const { return m_viewerRole; }

    // The whole panel at the given size, as a paint of the widget draws it.
    void paintPanel(QPainter &painter, const QSizeF &size) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void drawPanelFrame(QPainter &painter, const QRectF &cell, const QString &title,
                        const QString &subtitle) const;
    void drawAttendanceTrend(QPainter &painter, const QRectF &cell) const;
    void drawRevenueByMethod(QPainter &painter, const QRectF &cell) const;
    void drawMonthlyCollection(QPainter &painter, const QRectF &cell) const;
    void drawGradeSpread(QPainter &painter, const QRectF &cell) const;
    void drawEnrollmentByGrade(QPainter &painter, const QRectF &cell) const;
    void drawSubjectAverages(QPainter &painter, const QRectF &cell) const;

    int m_columnCount = 2;
    DashboardSummary m_summary;
    QString m_viewerRole = QStringLiteral("Principal");
};

} // namespace quellora
