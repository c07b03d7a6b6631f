#pragma once

#include "core/database/EngineWords.h"

#include <QString>
#include <QStringList>

class QComboBox;

namespace quellora {

// Refills a grade choice with the grades the school's classes and learners hold, after its
// leading entries ("All Grades"), never the curricula's own names: a school whose learners are in
// "Grade 9 (JSS)" must be able to reach them. The grade chosen stays chosen while it is still
// held, else the first entry is; the box is quiet meanwhile, so its owner reads once. A list that
// could not be read leaves the choices as they were; the answer is why (empty once read).
Failure refillHeldGrades(QComboBox *box, const QStringList &leading);
// The same with the held grades already read (ClassRegister::heldGrades).
void refillGrades(QComboBox *box, const QStringList &leading, const QStringList &grades);

} // namespace quellora
