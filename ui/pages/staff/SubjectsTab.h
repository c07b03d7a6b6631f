#pragma once

#include "ui/pages/PageTab.h"

namespace quellora {

// The staff page's tab for the subject catalogue: not built yet, and it says so rather than show an
// empty register.
class SubjectsTab : public PageTab {
    Q_OBJECT

public:
    explicit SubjectsTab(QWidget *parent = nullptr);

protected:
    void refreshTab() override {}
};

} // namespace quellora
