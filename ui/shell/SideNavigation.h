#pragma once

#include "ui/pages/PageTable.h"

#include <QList>

namespace quellora {

// The groups of the side menu in display order, as the page table lists them.
const QList<NavGroup> &sideNavigationTable();

} // namespace quellora
