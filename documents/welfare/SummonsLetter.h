#pragma once

#include "core/welfare/WelfareRecords.h"

#include <QDate>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;

namespace quellora {

// The letter that summons a learner's parent or guardian over a discipline case. Every text
// from the register or the settings is escaped, so a name holding markup prints as typed.
QString summonsLetterHtml(const QString &schoolName, const QString &schoolPhone,
                          const DisciplineCaseRecord &record, const QDate &today);

// Paints the letter on as many portrait pages as its text needs (page units, see PageSpace),
// calling newPage between them; a page that could not be started ends the letter there.
void paintSummonsLetterPages(QPainter &painter, const QRectF &target, const QString &schoolName,
                             const QString &schoolPhone, const DisciplineCaseRecord &record,
                             const QDate &today, const std::function<bool()> &newPage);

} // namespace quellora
