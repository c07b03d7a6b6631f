/*
 * Collects painted text instead of rendering it: QPainter fetches the device's engine, lays text
 * out by the device's metrics, and each text item it sends is appended to one list. Nothing clears
 * that list, so painting twice on one device adds to the first result.
 */
#pragma once

#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QStringList>

namespace quellora::test {

// A paint device that keeps the texts drawn on it, with where each line starts and how wide it
// is drawn; everything else it is asked to draw is ignored.
class TextCatcher : public QPaintDevice {
public:
    struct Line {
        QPointF at;
        QString text;
        double width = 0; // the drawn glyphs' advance
    };

    explicit TextCatcher(QSize size) : m_size(size) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    const QList<Line> &lines() const { return m_engine.lines; }
    QStringList texts() const {
        QStringList all;
        for (const Line &line : m_engine.lines)
            all << line.text;
        return all;
    }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        // A 12 point font measures 16 pixels (12 * 96 / 72) whatever screen the test runs on.
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt divides this metric by the same scale, so returning the scale itself means a
            // ratio of 1.0.
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 1;
        }
    }

private:
    struct Engine : QPaintEngine {
        QList<Line> lines;
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        // The base engine turns lines and rectangles into polygons, so they end here too.
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF &at, const QTextItem &item) override {
            // Wrapped or mixed-font text arrives as several items, giving several entries for one
            // draw call.
            lines.append({at, item.text(), item.width()});
        }
        Type type() const override { return User; }
    };
    QSize m_size;
    // Mutable because the const paintEngine() must hand out a non-const pointer.
    mutable Engine m_engine;
};

} // namespace quellora::test
