#pragma once

class QLabel;
class QString;
class QVBoxLayout;
class QWidget;

namespace quellora::staff {

// The top every tab of the staff page begins with: the tab's title over its totals line, which
// the tab's refresh writes.
struct StaffTabHead {
    QVBoxLayout *layout = nullptr;
    QLabel *summary = nullptr;
};
// Gives the tab its layout (margins 12, spacing 10) with the title and the totals line in it; the
// totals line is named for tests.
StaffTabHead makeStaffTabHead(QWidget *tab, const QString &title, const QString &summaryName);

} // namespace quellora::staff
