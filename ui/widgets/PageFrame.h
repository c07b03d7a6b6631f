#pragma once

#include <QString>

class QMargins;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace quellora {

// The top of every page: a title over a one-line description. Returns the page's layout,
// into which the page adds its body.
QVBoxLayout *makePageLayout(QWidget *page, const QString &title, const QString &subtitle);

// The scroll area a page of cards fills itself with: no frame, no sideways scroll, and a content
// widget in the page's ground (the two style roles) whose vertical layout has these margins and
// spacing. The content widget is the area's widget(), its layout that widget's layout().
QScrollArea *makePageScroll(QWidget *page, const char *scrollRole, const char *contentRole,
                            const QMargins &margins, int spacing);

} // namespace quellora
