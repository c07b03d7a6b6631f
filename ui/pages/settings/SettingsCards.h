#pragma once

// The pieces every card of the settings page is made of, shared by the files that build them.

#include "ui/widgets/StyleKit.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace quellora::settingscards {

inline QFrame *makeCard(QWidget *parent, const QMargins &margins, int spacing) {
    auto *card = new QFrame(parent);
    card->setProperty("class", QStringLiteral("ContentCard"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return card;
}

inline QLabel *makeLabel(const QString &text, const char *role, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    setStyleRole(label, role);
    return label;
}

inline QLabel *cardTitle(const QString &text, QWidget *parent) {
    return makeLabel(text, "paneHeading", parent);
}

// The index of the first item carrying the code, or -1.
inline int itemWithData(const QComboBox *combo, const QString &code) {
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).toString() == code) return i;
    return -1;
}

} // namespace quellora::settingscards
