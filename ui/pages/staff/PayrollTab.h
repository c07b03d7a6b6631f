#pragma once

#include "ui/pages/PageTab.h"

namespace quellora {

// The staff page's tab for the monthly payroll and its payslips: not built yet, and it says so rather than
// show an empty register.
class PayrollTab : public PageTab {
    Q_OBJECT

public:
    explicit PayrollTab(QWidget *parent = nullptr);

protected:
    void refreshTab() override {}
};

} // namespace quellora
