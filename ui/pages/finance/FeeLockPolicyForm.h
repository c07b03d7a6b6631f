#pragma once

#include <functional>

class QWidget;

namespace quellora {

// The school's fee-lock policy: whether it is enforced and the balance from which a learner's
// report cards are withheld. Only the two settings are written, never a learner's own lock. A
// write the database refuses keeps the form open and says why; saved is called after the
// confirmation.
void configureFeeLockPolicy(QWidget *parent, const std::function<void()> &saved);

} // namespace quellora
