#pragma once

#include <QLayout>
#include <QList>
#include <QStyle>

namespace quellora {

// Places its items left to right and wraps onto a new row when the next one does not fit,
// so rows of buttons and filters stay usable on narrow windows. Items are centred
// vertically in their row; the layout answers height-for-width so its container grows
// taller when it wraps.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget *parent = nullptr, int margin = 0, int horizontalSpacing = -1,
                        int verticalSpacing = -1);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    Qt::Orientations expandingDirections() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    int horizontalSpacing() const {
        return effectiveSpacing(m_horizontalSpacing, QStyle::PM_LayoutHorizontalSpacing);
    }
    int verticalSpacing() const {
        return effectiveSpacing(m_verticalSpacing, QStyle::PM_LayoutVerticalSpacing);
    }

    // Places the items in the rectangle (or only measures) and returns the height the rows need.
    int doLayout(const QRect &rect, bool measureOnly) const;

private:
    int effectiveSpacing(int stored, QStyle::PixelMetric metric) const;
    bool takesPart(const QLayoutItem *item) const;

    QList<QLayoutItem *> m_items;
    int m_horizontalSpacing;
    int m_verticalSpacing;
};

} // namespace quellora
