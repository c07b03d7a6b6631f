#include "ui/widgets/RegisterPanes.h"

#include "ui/widgets/ColumnFit.h"

#include <QDynamicPropertyChangeEvent>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>

#include <algorithm>

namespace quellora {

namespace {

class PaneArranger : public QObject {
public:
    PaneArranger(QSplitter *splitter, const QList<int> &stackedSizes, QWidget *page, int pageStacksBelow)
        : QObject(splitter), m_splitter(splitter), m_stacked(stackedSizes), m_page(page),
          m_pageStacksBelow(pageStacksBelow) {
        splitter->installEventFilter(this);
        if (page) page->installEventFilter(this);
        for (QTableView *table : splitter->findChildren<QTableView *>())
            table->installEventFilter(this);
        arrange(true);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if ((watched == m_splitter || watched == m_page) && event->type() == QEvent::Resize) {
            arrange(false);
        } else if (event->type() == QEvent::DynamicPropertyChange &&
                   static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() ==
                       kLeastColumnsProperty) {
            arrange(true);
        }
        return false;
    }

private:
    // A new width keeps the sizes the user gave the panes while the orientation stays; new rows
    // that ask for more (needsChanged) widen a pane left short.
    void arrange(bool needsChanged) {
        if (m_arranging) return;
        m_arranging = true;
        QList<int> needs;
        int total = m_splitter->handleWidth() * std::max(0, int(m_splitter->count()) - 1);
        for (int i = 0; i < m_splitter->count(); ++i) {
            needs.append(paneWholeWidth(m_splitter->widget(i)));
            total += needs.last();
        }
        const int room = m_splitter->width();
        const bool narrowPage = m_page && m_page->width() < m_pageStacksBelow;
        const Qt::Orientation wanted = total <= room && !narrowPage ? Qt::Horizontal : Qt::Vertical;
        const bool turned = m_splitter->orientation() != wanted;
        if (turned) m_splitter->setOrientation(wanted);
        if (wanted == Qt::Vertical) {
            if (turned && !m_stacked.isEmpty()) m_splitter->setSizes(m_stacked);
        } else if (turned || (needsChanged && leavesAPaneShort(needs))) {
            // Each pane gets what it needs; what is left over goes in proportion to that.
            const int needed = std::max(1, total);
            QList<int> sizes;
            for (const int need : std::as_const(needs))
                sizes.append(need + int(qint64(room - total) * need / needed));
            m_splitter->setSizes(sizes);
        }
        m_arranging = false;
    }

    bool leavesAPaneShort(const QList<int> &needs) const {
        const QList<int> sizes = m_splitter->sizes();
        for (int i = 0; i < sizes.size() && i < needs.size(); ++i)
            if (sizes.at(i) < needs.at(i)) return true;
        return false;
    }

    QSplitter *m_splitter;
    QList<int> m_stacked;
    QPointer<QWidget> m_page;
    int m_pageStacksBelow;
    bool m_arranging = false;
};

} // namespace

int paneWholeWidth(const QWidget *pane) {
    if (!pane) return 0;
    if (const auto *table = qobject_cast<const QTableView *>(pane)) return leastWholeWidth(table);
    // A pane without registers (a form, a card) needs what its own layout asks for.
    int widest = std::max(pane->minimumSizeHint().width(), pane->minimumWidth());
    // A scroll area asks for almost nothing of its own: narrower than its content's least, the
    // content is cut at the pane's edge and scrolls sideways, as a register would.
    if (const auto *scroll = qobject_cast<const QScrollArea *>(pane); scroll && scroll->widget()) {
        const int bar = scroll->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                            ? 0
                            : scroll->verticalScrollBar()->sizeHint().width();
        widest =
            std::max(widest, scroll->widget()->minimumSizeHint().width() + 2 * scroll->frameWidth() + bar);
    }
    for (const QTableView *table : pane->findChildren<QTableView *>()) {
        if (table->isHidden()) continue;
        // The margins of the layouts between the pane and the table count too. Read from the
        // layouts, not the geometry, which lags a turn of the splitter.
        int margins = 0;
        for (const QWidget *holder = table->parentWidget(); holder; holder = holder->parentWidget()) {
            if (const QLayout *layout = holder->layout())
                margins += layout->contentsMargins().left() + layout->contentsMargins().right();
            if (holder == pane) break;
        }
        widest = std::max(widest, leastWholeWidth(table) + margins);
    }
    return widest;
}

void stackPanesForRegisters(QSplitter *splitter, const QList<int> &stackedSizes, QWidget *page,
                            int pageStacksBelow) {
    if (splitter) new PaneArranger(splitter, stackedSizes, page, pageStacksBelow);
}

} // namespace quellora
