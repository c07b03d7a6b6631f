#include "ui/widgets/PageFrame.h"

#include "ui/widgets/StyleKit.h"

#include <QFrame>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quellora {

QVBoxLayout *makePageLayout(QWidget *page, const QString &title, const QString &subtitle) {
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);

    auto *titleLabel = new QLabel(title, page);
    titleLabel->setObjectName(QStringLiteral("PageTitle"));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setWordWrap(true);
    titleLabel->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 800; background: transparent;"));
    layout->addWidget(titleLabel);

    auto *subtitleLabel = new QLabel(subtitle, page);
    subtitleLabel->setObjectName(QStringLiteral("PageSubtitle"));
    subtitleLabel->setTextFormat(Qt::PlainText);
    subtitleLabel->setWordWrap(true);
    setStyleRole(subtitleLabel, "pageSubtitle");
    layout->addWidget(subtitleLabel);
    return layout;
}

QLabel *makeUnavailableText(QWidget *parent) {
    auto *text =
        new QLabel(QStringLiteral("Not available yet: this part of Quellora has not been built."), parent);
    text->setObjectName(QStringLiteral("UnavailableText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    setStyleRole(text, "unavailableText");
    return text;
}

QWidget *makeUnavailableNotice(const QString &what, QWidget *parent) {
    auto *area = new QWidget(parent);
    area->setObjectName(QStringLiteral("UnavailableNotice"));
    auto *outer = new QVBoxLayout(area);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);

    auto *card = new QFrame(area);
    card->setObjectName(QStringLiteral("ContentCard"));
    card->setProperty("class", QStringLiteral("ContentCard"));
    card->setFixedWidth(440);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(8);

    auto *icon = new QLabel(iconGlyph(0xF252), card);
    icon->setFont(iconFont(22));
    icon->setAlignment(Qt::AlignCenter);
    setStyleRole(icon, "unavailableIcon");
    layout->addWidget(icon);

    auto *heading = new QLabel(what, card);
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    heading->setStyleSheet(
        QStringLiteral("font-size: 15px; font-weight: 700; background: transparent; border: none;"));
    layout->addWidget(heading);

    QLabel *text = makeUnavailableText(card);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);

    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(2);
    return area;
}

QTabWidget *makeUnavailableTabs(const QStringList &tabTitles, QWidget *parent) {
    auto *tabs = new QTabWidget(parent);
    tabs->setUsesScrollButtons(true);
    for (const QString &title : tabTitles) {
        // A tab title doubles "&" so it shows instead of marking a mnemonic.
        QString plain = title;
        plain.replace(QLatin1String("&&"), QLatin1String("&"));
        tabs->addTab(makeUnavailableNotice(plain, tabs), title);
    }
    return tabs;
}

void makeUnavailablePage(QWidget *page, const QString &title, const QString &subtitle) {
    QVBoxLayout *layout = makePageLayout(page, title, subtitle);
    layout->addWidget(makeUnavailableNotice(title, page), 1);
}

QTabWidget *makeUnavailableTabbedPage(QWidget *page, const QString &title, const QString &subtitle,
                                      const QStringList &tabTitles) {
    QVBoxLayout *layout = makePageLayout(page, title, subtitle);
    QTabWidget *tabs = makeUnavailableTabs(tabTitles, page);
    layout->addWidget(tabs, 1);
    return tabs;
}

} // namespace quellora
