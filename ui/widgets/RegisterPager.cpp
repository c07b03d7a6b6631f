/*
 * Keeps the page, page size and row total of a register and turns clicks into requests for another
 * read. A click or a new size changes m_page, redraws through showState and emits pageChanged; the
 * owner then reads its rows and hands back the total. setTotal redraws but emits nothing, so the
 * exchange cannot loop. rewind changes the page alone, and the label follows when setTotal next
 * runs.
 */
#include "ui/widgets/RegisterPager.h"

#include "ui/widgets/StyleKit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace quellora {

RegisterPager::RegisterPager(QList<int> pageSizes, int pageSize, QWidget *parent)
    : QWidget(parent), m_pageSizes(std::move(pageSizes)), m_pageSize(std::max(1, pageSize)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    if (m_pageSizes.size() > 1) {
        auto *label = new QLabel(QStringLiteral("Rows per page:"), this);
        setStyleInk(label, "muted");
        m_sizes = new QComboBox(this);
        m_sizes->setObjectName(QStringLiteral("pageSizeBox"));
        for (int size : std::as_const(m_pageSizes))
            m_sizes->addItem(QString::number(size), size);
        m_sizes->setCurrentIndex(std::max(0, int(m_pageSizes.indexOf(m_pageSize))));
        // Connected after the starting index is set: the handler calls showState, which needs the
        // label and buttons made further down.
        connect(m_sizes, &QComboBox::currentIndexChanged, this, [this] {
            m_pageSize = std::max(1, m_sizes->currentData().toInt());
            m_page = 0;
            showState();
            emit pageChanged();
        });
        row->addWidget(label);
        row->addWidget(m_sizes);
    }
    m_first = makeStyledButton(QStringLiteral("« First"), "SecondaryButton", this);
    m_previous = makeStyledButton(QStringLiteral("‹ Prev"), "SecondaryButton", this);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("pageLabel"));
    m_label->setTextFormat(Qt::PlainText);
    setStyleInk(m_label, "strong");
    m_next = makeStyledButton(QStringLiteral("Next ›"), "SecondaryButton", this);
    m_last = makeStyledButton(QStringLiteral("Last »"), "SecondaryButton", this);
    connect(m_first, &QPushButton::clicked, this, [this] { goToPage(0); });
    connect(m_previous, &QPushButton::clicked, this, [this] { goToPage(m_page - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { goToPage(m_page + 1); });
    connect(m_last, &QPushButton::clicked, this, [this] { goToPage(pageCount() - 1); });
    for (QWidget *widget :
         {static_cast<QWidget *>(m_first), static_cast<QWidget *>(m_previous),
          static_cast<QWidget *>(m_label), static_cast<QWidget *>(m_next), static_cast<QWidget *>(m_last)})
        row->addWidget(widget);
    row->addStretch(1);
    showState();
}

int RegisterPager::pageCount() const {
    // Rounds up: 101 rows at 50 a page give (101 + 49) / 50 = 3. No rows still count as one page.
    return std::max(1, (m_total + m_pageSize - 1) / m_pageSize);
}

bool RegisterPager::setTotal(int total) {
    m_total = std::max(0, total);
    // On the fifth page (m_page 4) with 50 a page, a total fallen to 120 leaves 3 pages: m_page
    // becomes 2 and the result is true.
    const bool moved = m_page >= pageCount();
    if (moved) m_page = pageCount() - 1;
    showState();
    return moved;
}

void RegisterPager::goToPage(int page) {
    if (page < 0 || page >= pageCount() || page == m_page) return;
    m_page = page;
    showState();
    emit pageChanged();
}

void RegisterPager::showState() {
    m_label->setText(QStringLiteral("Page %1 of %2").arg(m_page + 1).arg(pageCount()));
    m_first->setEnabled(m_page > 0);
    m_previous->setEnabled(m_page > 0);
    m_next->setEnabled(m_page < pageCount() - 1);
    m_last->setEnabled(m_page < pageCount() - 1);
}

} // namespace quellora
