#pragma once

#include <QDialog>

namespace quellora {

// The school set-up wizard: profile and curricula. Accepted once it saved them.
class InstitutionalSetupWizard : public QDialog {
    Q_OBJECT

public:
    explicit InstitutionalSetupWizard(QWidget *parent = nullptr);
};

} // namespace quellora
