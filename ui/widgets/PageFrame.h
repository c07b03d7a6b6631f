#pragma once

#include <QString>
#include <QStringList>

class QLabel;
class QTabWidget;
class QVBoxLayout;
class QWidget;

namespace quellora {

// The top of every page: a title over a one-line description. Returns the page's layout,
// into which the page adds its body.
QVBoxLayout *makePageLayout(QWidget *page, const QString &title, const QString &subtitle);

// The line that says so, for a section of a page that is built around a part not built yet.
QLabel *makeUnavailableText(QWidget *parent);

// A card that tells the user plainly that this part of the program is not available yet,
// so a page whose work has not been built never pretends to have data.
QWidget *makeUnavailableNotice(const QString &what, QWidget *parent);

// A tab widget with one tab per title, each holding such a notice for itself.
QTabWidget *makeUnavailableTabs(const QStringList &tabTitles, QWidget *parent);

// A whole page whose work has not been built: the top of the page over one notice named
// after the page.
void makeUnavailablePage(QWidget *page, const QString &title, const QString &subtitle);

// The same for a page of tabs; returns the tabs so the page can select among them.
QTabWidget *makeUnavailableTabbedPage(QWidget *page, const QString &title, const QString &subtitle,
                                      const QStringList &tabTitles);

} // namespace quellora
