#pragma once

#include "ui/pages/PageTab.h"

namespace quellora {

// The teacher-on-duty roster, the occurrence book and the recent relief lessons; until they are
// built the tab says so.
class DutyRosterTab : public PageTab {
    Q_OBJECT

public:
    explicit DutyRosterTab(QWidget *parent = nullptr);

protected:
    void refreshTab() override {}
};

} // namespace quellora
