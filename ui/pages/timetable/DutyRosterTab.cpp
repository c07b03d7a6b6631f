#include "ui/pages/timetable/DutyRosterTab.h"

#include "ui/widgets/PageFrame.h"

#include <QVBoxLayout>

namespace quellora {

DutyRosterTab::DutyRosterTab(QWidget *parent) : PageTab(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makeUnavailableNotice(QStringLiteral("Teacher-on-Duty (TOD) & Occurrence Book"), this));
}

} // namespace quellora
