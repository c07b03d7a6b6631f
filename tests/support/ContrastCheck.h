#pragma once

// Whether what a window shows can be read: every visible label, button, header section and table
// cell is drawn twice, once as it is and once with its text taken away, and the pixels that
// differ are the text. The strongest of them against the same pixel without text must reach
// 4.5 : 1, the contrast ordinary text needs to be read. Measuring the rendered pixels catches
// what a look at the style sheets misses: a palette a sheet does not override, a colour a model
// paints, a card behind a label.
//
// Pictures (emoji, the icon font's glyphs) are left out of the measure, since they are not the
// text and their own colours would hide faint text beside them; disabled controls are left out,
// since they are meant to look faint.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

#include "ui/widgets/ThemeTokens.h"

#include <algorithm>
#include <functional>
#include <type_traits>

namespace quellora::test {

inline double contrastRatio(QRgb a, QRgb b) {
    return quellora::contrastRatio(QColor(a), QColor(b));
}

// The text without what is drawn as a picture: symbols (emoji among them), their joiners and
// variation selectors, and the private-use glyphs of the icon font.
inline QString textWithoutPictures(const QString &text) {
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size()) {
            ++i; // every character beyond the first plane that this program shows is an emoji
            continue;
        }
        const QChar::Category category = c.category();
        if (category == QChar::Symbol_Other || category == QChar::Other_PrivateUse ||
            category == QChar::Mark_NonSpacing || c.unicode() == 0x200D || c.unicode() == 0xFE0F)
            continue;
        kept += c;
    }
    return kept;
}

struct ContrastFault {
    QString what;
    double ratio = 0.0;
    QRgb ink = 0;
    QRgb ground = 0;
};

inline QString describe(const QList<ContrastFault> &faults) {
    QStringList lines;
    for (const ContrastFault &fault : faults)
        lines << QStringLiteral("%1: %2 : 1 (%3 on %4)")
                     .arg(fault.what, QString::number(fault.ratio, 'f', 2), QColor(fault.ink).name(),
                          QColor(fault.ground).name());
    return lines.join(QLatin1Char('\n'));
}

namespace contrast_detail {

// Draws a view's cells with their text as shown but without pictures, or with no text at all.
class TextDelegate : public QStyledItemDelegate {
public:
    TextDelegate(bool blank, QObject *parent) : QStyledItemDelegate(parent), m_blank(blank) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = m_blank ? QString() : textWithoutPictures(option->text);
        option->icon = QIcon();
        option->features &= ~QStyleOptionViewItem::HasDecoration;
    }

private:
    bool m_blank;
};

struct Measured {
    QString what;
    QRect area; // in the window's coordinates
};

inline QRect visibleArea(QWidget *widget, QWidget *window) {
    const QRect shown = widget->visibleRegion().boundingRect();
    // A widget a scroll area shows only a sliver of is measured once it is scrolled into view.
    if (shown.isEmpty() || shown.height() * 2 < widget->height()) return {};
    return QRect(widget->mapTo(window, shown.topLeft()), shown.size()) & window->rect();
}

inline QString nameOf(const QWidget *widget, const QString &text) {
    const QString name = widget->objectName().isEmpty() ? QString() : u'#' + widget->objectName();
    return QStringLiteral("%1%2 \"%3\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), name, text.simplified().left(60));
}

inline bool shownAsText(const QWidget *widget) {
    if (!widget->isVisible() || !widget->isEnabled()) return false;
    // Glyph-only widgets in the icon font are pictures.
    return widget->font().family() != QLatin1String("Font Awesome 6 Free");
}

} // namespace contrast_detail

// Every text of the window below 4.5 : 1, measured on what is drawn now.
inline QList<ContrastFault> contrastFaults(QWidget *window, double minimum = 4.5) {
    using namespace contrast_detail;
    QApplication::processEvents();
    QList<Measured> measured;
    QList<std::function<void()>> restore;
    QList<std::function<void()>> blank;

    // Labels and buttons alike: measured with their text as shown less its pictures.
    const auto takeText = [&](auto *widget) {
        using Widget = std::remove_pointer_t<decltype(widget)>;
        if (!shownAsText(widget) || widget->text().trimmed().isEmpty()) return;
        const QString text = widget->text();
        const QString plain = textWithoutPictures(text);
        if (plain.trimmed().isEmpty()) return;
        const QRect area = visibleArea(widget, window);
        if (area.isEmpty()) return;
        measured.append({nameOf(widget, plain), area});
        QPointer<Widget> guarded(widget);
        widget->setText(plain);
        blank.append([guarded] {
            if (guarded) guarded->setText(QString());
        });
        restore.append([guarded, text] {
            if (guarded) guarded->setText(text);
        });
    };
    for (QLabel *label : window->findChildren<QLabel *>())
        takeText(label);
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
        takeText(button);
    for (QAbstractItemView *view : window->findChildren<QAbstractItemView *>()) {
        if (!view->isVisible() || !view->model() || qobject_cast<QHeaderView *>(view)) continue;
        QWidget *viewport = view->viewport();
        const QRect shown = visibleArea(viewport, window);
        if (shown.isEmpty()) continue;
        // Views a view holds over its own cells (the columns a register keeps in view as it
        // scrolls sideways) hide the cells under them: those are measured in the view on top.
        QList<QRect> covered;
        for (const QAbstractItemView *over :
             view->findChildren<QAbstractItemView *>(Qt::FindDirectChildrenOnly))
            if (over->isVisible() && !qobject_cast<const QHeaderView *>(over))
                covered.append(QRect(view->mapTo(window, over->geometry().topLeft()), over->size()));
        QAbstractItemModel *model = view->model();
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
            for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
                const QModelIndex index = model->index(row, column, view->rootIndex());
                const QString text = textWithoutPictures(index.data().toString());
                if (text.trimmed().isEmpty()) continue;
                const QRect cell = view->visualRect(index);
                if (cell.isEmpty()) continue;
                const QRect whole(viewport->mapTo(window, cell.topLeft()), cell.size());
                const QRect area = whole & shown;
                // As with headers: a cell scrolled half out of view may show none of its text, and
                // the sliver left is the view's edge; it is measured once scrolled into view.
                if (area.width() < 4 || area.height() < 4 || !area.contains(whole.center())) continue;
                if (std::any_of(covered.cbegin(), covered.cend(),
                                [&](const QRect &over) { return over.contains(whole.center()); }))
                    continue;
                measured.append({QStringLiteral("%1 cell %2,%3 \"%4\"")
                                     .arg(contrast_detail::nameOf(view, QString()))
                                     .arg(row)
                                     .arg(column)
                                     .arg(text.left(40)),
                                 area});
            }
        }
        QPointer<QAbstractItemView> guarded(view);
        QAbstractItemDelegate *original = view->itemDelegate();
        auto *asShown = new TextDelegate(false, view);
        auto *empty = new TextDelegate(true, view);
        view->setItemDelegate(asShown);
        blank.append([guarded, empty] {
            if (guarded) guarded->setItemDelegate(empty);
        });
        restore.append([guarded, original, asShown, empty] {
            if (!guarded) return;
            guarded->setItemDelegate(original);
            delete asShown;
            delete empty;
        });
    }
    for (QHeaderView *header : window->findChildren<QHeaderView *>()) {
        if (!header->isVisible() || !header->model()) continue;
        const QRect shown = visibleArea(header->viewport(), window);
        if (shown.isEmpty()) continue;
        const int count = header->count();
        for (int section = 0; section < count; ++section) {
            if (header->isSectionHidden(section)) continue;
            const QString text = header->model()->headerData(section, header->orientation()).toString();
            if (textWithoutPictures(text).trimmed().isEmpty()) continue;
            const int start = header->sectionViewportPosition(section);
            const int size = header->sectionSize(section);
            const QRect local = header->orientation() == Qt::Horizontal
                                    ? QRect(start, 0, size, header->height())
                                    : QRect(0, start, header->width(), size);
            const QRect whole(header->viewport()->mapTo(window, local.topLeft()), local.size());
            const QRect area = whole & shown;
            // A header centres its text: a section scrolled half out of view may show none of it.
            if (area.width() < 4 || area.height() < 4 || !area.contains(whole.center())) continue;
            measured.append({QStringLiteral("%1 header \"%2\"")
                                 .arg(contrast_detail::nameOf(header, QString()), text.left(40)),
                             area});
        }
        QPointer<QHeaderView> guarded(header);
        const QString sheet = header->styleSheet();
        blank.append([guarded, sheet] {
            if (guarded)
                guarded->setStyleSheet(sheet +
                                       QStringLiteral("QHeaderView::section { color: transparent; }"));
        });
        restore.append([guarded, sheet] {
            if (guarded) guarded->setStyleSheet(sheet);
        });
    }

    const QImage withText = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const auto &step : blank)
        step();
    const QImage without = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const auto &step : restore)
        step();
    QApplication::processEvents();

    const qreal ratio = withText.devicePixelRatio();
    QList<ContrastFault> faults;
    for (const Measured &item : measured) {
        const QRect area(QPoint(int(item.area.left() * ratio), int(item.area.top() * ratio)),
                         QSize(int(item.area.width() * ratio), int(item.area.height() * ratio)));
        const QRect bounded = area & withText.rect();
        double best = 1.0;
        QRgb ink = 0;
        QRgb ground = 0;
        bool anyText = false;
        for (int y = bounded.top(); y <= bounded.bottom(); ++y) {
            const auto *a = reinterpret_cast<const QRgb *>(withText.constScanLine(y));
            const auto *b = reinterpret_cast<const QRgb *>(without.constScanLine(y));
            for (int x = bounded.left(); x <= bounded.right(); ++x) {
                if (a[x] == b[x]) continue;
                anyText = true;
                const double c = contrastRatio(a[x], b[x]);
                if (c > best) {
                    best = c;
                    ink = a[x];
                    ground = b[x];
                }
            }
        }
        // Text that draws nothing at all (the colour of its ground) shows no difference either.
        if (!anyText) {
            faults.append({item.what + QStringLiteral(" (not drawn)"), 1.0, 0, 0});
            continue;
        }
        if (best < minimum) faults.append({item.what, best, ink, ground});
    }
    return faults;
}

} // namespace quellora::test
