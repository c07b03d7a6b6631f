#include "ui/pages/audit/AuditTrailPage.h"

#include "ui/widgets/PageFrame.h"

namespace quellora {

AuditTrailPage::AuditTrailPage(QWidget *parent) : Page(parent) {
    makeUnavailablePage(
        this, QStringLiteral("Activity Log"),
        QStringLiteral("Every audited action of the school, in a chain that shows tampering."));
}

void AuditTrailPage::refreshAuditLog() {}

} // namespace quellora
