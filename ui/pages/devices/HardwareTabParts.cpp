/*
 * Supplies the role list and the small widget builders shared by the hardware page and its tabs.
 * Each builder creates its widget or layout under the parent it is given, so Qt's parent ownership
 * frees it and callers hold plain pointers.
 */
#include "ui/pages/devices/HardwareTabParts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quellora {

const QStringList &deviceRoles() {
    static const QStringList roles = {QStringLiteral("BURSAR_POS"), QStringLiteral("ATTENDANCE_GATE"),
                                      QStringLiteral("ID_CARD_PRESS"), QStringLiteral("GENERAL_OFFICE")};
    return roles;
}

namespace hardware {

QPushButton *namedButton(const QString &text, const char *objectName, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(objectName));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Plain text is forced because a QLabel otherwise guesses the format and could render markup found
// in the text.
QLabel *plainLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Adding the widgets to the layout makes them children of the row, whatever parent they had
// before.
QWidget *labelledRow(const QList<QWidget *> &widgets, QWidget *parent, int stretchIndex) {
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // With stretchIndex 1, a label and field pair gets stretches 0 and 1; the default -1 matches
    // no index.
    for (int i = 0; i < widgets.size(); ++i)
        layout->addWidget(widgets.at(i), i == stretchIndex ? 1 : 0);
    return row;
}

QComboBox *sampleBox(int minimumLength, int minimumWidth, const QString &placeholder, QWidget *parent) {
    auto *box = new QComboBox(parent);
    // Must come before the placeholder is set, since a combo box has a line edit only while it is
    // editable.
    box->setEditable(true);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(minimumLength);
    box->setMinimumWidth(minimumWidth);
    box->lineEdit()->setPlaceholderText(placeholder);
    return box;
}

QVBoxLayout *tabLayout(QWidget *tab) {
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    return layout;
}

} // namespace hardware

} // namespace quellora
