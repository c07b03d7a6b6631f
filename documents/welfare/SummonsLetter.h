#pragma once

#include "core/welfare/WelfareRecords.h"

#include <QDate>
#include <QRectF>
#include <QString>

class QPainter;

namespace quellora {

// The letter that summons a learner's parent or guardian over a discipline case. Every text
// from the register or the settings is escaped, so a name holding markup prints as typed.
QString summonsLetterHtml(const QString &schoolName, const QString &schoolPhone,
                          const DisciplineCaseRecord &record, const QDate &today);

// Paints the letter on one portrait page (page units, see PageSpace).
void paintSummonsLetter(QPainter *painter, const QRectF &target, const QString &schoolName,
                        const QString &schoolPhone, const DisciplineCaseRecord &record, const QDate &today);

} // namespace quellora
