#include "ui/widgets/ElidedComboBox.h"

#include <QFontMetrics>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace quellora {

void ElidedComboBox::paintEvent(QPaintEvent *) {
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // The style draws the text a few pixels inside the edit field.
    const int room =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this).width() -
        kElidedTextInset;
    const QFontMetrics metrics = fontMetrics();
    // Choosing nothing, the box shows its placeholder in the placeholder's ink, as a plain box does.
    const bool placeholder = currentIndex() < 0 && !placeholderText().isEmpty();
    if (placeholder) option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
    const QString whole = placeholder ? placeholderText() : currentText();
    const QString name = currentData(ElidedNameRole).toString();
    const qsizetype at = name.isEmpty() ? -1 : whole.indexOf(name);
    QString shown = whole;
    if (at >= 0 && metrics.horizontalAdvance(whole) > room) {
        const QString head = whole.left(at);
        const QString tail = whole.mid(at + name.size());
        shown = head +
                metrics.elidedText(name, Qt::ElideRight,
                                   std::max(0, room - metrics.horizontalAdvance(head + tail))) +
                tail;
    }
    // What stands around the name may still not fit a very narrow box: it is then cut at its end.
    option.currentText = metrics.elidedText(shown, Qt::ElideRight, room);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    setProperty("shownText", option.currentText);
    if (toolTip() != whole) setToolTip(whole);
}

} // namespace quellora
