#include "ui/pages/staff/SubjectsTab.h"

#include "ui/widgets/PageFrame.h"

#include <QVBoxLayout>

namespace quellora {

SubjectsTab::SubjectsTab(QWidget *parent) : PageTab(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(makeUnavailableNotice(QStringLiteral("Subjects & Curriculum"), this), 1);
}

} // namespace quellora
