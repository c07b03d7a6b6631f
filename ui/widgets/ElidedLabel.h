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

} // namespace quellora
