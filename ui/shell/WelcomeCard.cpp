#include "ui/shell/WelcomeCard.h"

#include "ui/widgets/StyleKit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quellora {

QFrame *makeWelcomeCard(const QString &objectName, const QString &title, const QString &text,
                        QPushButton *action, QWidget *parent) {
    auto *card = new QFrame(parent);
    card->setObjectName(objectName);
    setStyleRole(card, "welcomeCard");
    auto *cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(12, 10, 12, 10);
    cardRow->setSpacing(10);
    auto *cardTexts = new QVBoxLayout;
    cardTexts->setSpacing(2);
    auto *cardTitle = new QLabel(title, card);
    setStyleInk(cardTitle, "welcome");
    cardTitle->setStyleSheet(
        QStringLiteral("font-size: 12px; font-weight: 700; border: none; background: transparent;"));
    cardTitle->setWordWrap(true);
    auto *cardText = new QLabel(text, card);
    setStyleInk(cardText, "welcomeText");
    cardText->setStyleSheet(QStringLiteral("font-size: 11px; border: none; background: transparent;"));
    cardText->setWordWrap(true);
    cardTexts->addWidget(cardTitle);
    cardTexts->addWidget(cardText);
    cardRow->addLayout(cardTexts, 1);
    action->setParent(card);
    setStyleRole(action, "welcomeAction");
    action->setCursor(Qt::PointingHandCursor);
    cardRow->addWidget(action);
    return card;
}

} // namespace quellora
