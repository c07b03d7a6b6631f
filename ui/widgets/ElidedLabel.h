#pragma once

#include <QLabel>

namespace quellora {

// A one-line label that ends in "…" when squeezed below its text, instead of cutting a letter
// in half; its text stays whole for everybody who reads it.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A word-wrapped label that shows its whole text in the room its layout gives it: at its styled
// size where the text fits, else at the largest smaller size that does, down to smallestPixels.
// It asks the layout only for the height its text takes at that smallest size, and is best given
// the room left over (a stretch), which it fills before it shrinks.
class FittedWrapLabel : public QLabel {
public:
    explicit FittedWrapLabel(const QString &text, int smallestPixels, QWidget *parent = nullptr);

    // The font the text is drawn in at the label's present size.
    QFont shownFont() const;
    // Whether text set in font, wrapped at width, takes no more than area.
    static bool fitsIn(const QFont &font, const QString &text, const QSize &area);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont sizedFont(int pixels) const;

    int m_smallestPixels;
    // The font last chosen, and what it was chosen for.
    struct Fitted {
        QSize area{-1, -1};
        QString text;
        QFont base;
        QFont shown;
    };
    mutable Fitted m_fitted;
};

} // namespace quellora
