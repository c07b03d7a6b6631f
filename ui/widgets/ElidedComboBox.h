#pragma once

#include <QComboBox>

namespace quellora {

// The item data role under which an entry of an ElidedComboBox names the part of its text that
// gives way first: a learner's name between an admission number and a grade or a balance.
inline constexpr int ElidedNameRole = Qt::UserRole + 1;
// How far inside its edit field the box draws its text.
inline constexpr int kElidedTextInset = 4;

// A combo box that, closed and too narrow for its entry, ends the entry's text in "…" instead of
// cutting a letter in half. The part the entry names under ElidedNameRole gives way first, so
// what stands around it stays in view; then the entry's end. The whole entry is the box's
// tooltip, and what the box shows its "shownText" property, for whoever checks it.
class ElidedComboBox : public QComboBox {
    Q_OBJECT

public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quellora
