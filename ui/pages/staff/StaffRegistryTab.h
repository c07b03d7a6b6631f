#pragma once

#include "ui/pages/PageTab.h"

namespace quellora {

// The staff page's tab for the staff registry: not built yet, and it says so rather than show an
// empty register.
class StaffRegistryTab : public PageTab {
    Q_OBJECT

public:
    explicit StaffRegistryTab(QWidget *parent = nullptr);

protected:
    void refreshTab() override {}
};

} // namespace quellora
