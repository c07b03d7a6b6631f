#pragma once

#include "ui/pages/Page.h"

namespace quellora {

// The audit trail of the school's actions.
class AuditTrailPage : public Page {
    Q_OBJECT

public:
    explicit AuditTrailPage(QWidget *parent = nullptr);

    void refreshPage() override { refreshAuditLog(); }

public slots:
    // Reloads what the page shows; the main window calls it each time the page is shown.
    void refreshAuditLog();
};

} // namespace quellora
