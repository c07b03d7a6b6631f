#include "ui/pages/audit/AuditTrailPage.h"

#include "ui/shell/PageFrame.h"

#include <QVBoxLayout>

namespace quellora {

AuditTrailPage::AuditTrailPage(QWidget *parent) : QWidget(parent) {
    QVBoxLayout *layout = makePageLayout(
        this, QStringLiteral("Activity Log"),
        QStringLiteral("Every audited action of the school, in a chain that shows tampering."));
    layout->addWidget(makeUnavailableNotice(QStringLiteral("Activity Log"), this), 1);
}

void AuditTrailPage::refreshAuditLog() {}

} // namespace quellora
