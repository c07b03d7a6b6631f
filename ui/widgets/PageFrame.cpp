/*
 * Lays out the two skeletons a page can start from: a heading above the body, or a scroll area
 * that fills the page. Each function installs its own layout on the page, and a Qt widget holds
 * only one, so a page calls one of them, once. Widgets made here belong to the page through Qt
 * parenting.
 */
#include "ui/widgets/PageFrame.h"

#include "ui/widgets/StyleKit.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quellora {

QVBoxLayout *makePageLayout(QWidget *page, const QString &title, const QString &subtitle) {
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);

    auto *titleLabel = new QLabel(title, page);
    titleLabel->setObjectName(QStringLiteral("PageTitle"));
    // Plain text keeps a title holding < or & shown as written instead of being read as markup.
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

QScrollArea *makePageScroll(QWidget *page, const char *scrollRole, const char *contentRole,
                            const QMargins &margins, int spacing) {
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto *scrollArea = new QScrollArea(page);
    // The content follows the viewport's width; with the sideways bar off, anything wider would be
    // cut with no way to reach it.
    scrollArea->setWidgetResizable(true);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea->setFrameShape(QFrame::NoFrame);
    setStyleRole(scrollArea, scrollRole);
    pageLayout->addWidget(scrollArea);

    auto *content = new QWidget(scrollArea);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setStyleRole(content, contentRole);
    // The caller's margins sit inside the scrolled content, so they move with the cards, while the
    // page's own stay at zero.
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    scrollArea->setWidget(content);
    return scrollArea;
}

} // namespace quellora
