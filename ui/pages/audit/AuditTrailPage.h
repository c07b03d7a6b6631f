#pragma once

#include <QWidget>

namespace quellora {

// The audit trail of the school's actions.
class AuditTrailPage : public QWidget {
    Q_OBJECT

public:
    explicit AuditTrailPage(QWidget *parent = nullptr);

public slots:
    // Reloads what the page shows; the main window calls it each time the page is shown.
    void refreshAuditLog();
};

} // namespace quellora
