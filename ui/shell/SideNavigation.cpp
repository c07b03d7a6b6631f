#include "ui/shell/SideNavigation.h"

namespace quellora {

const QList<NavGroup> &sideNavigationTable() {
    static const QList<NavGroup> table = [] {
        QList<NavGroup> groups;
        for (const PageEntry &page : pageTable())
            if (!page.menu.title.isEmpty()) groups.append(page.menu);
        return groups;
    }();
    return table;
}

} // namespace quellora
