#pragma once

// The official gate pass (exeat) slip: the A5 landscape sheet a learner carries past the gate,
// with the pass's particulars and the three stamp boxes the gate, the deputy and the return fill.

#include "core/gatepasses/GatePassRecords.h"

#include <QRectF>
#include <QString>

class QPainter;

namespace quellora {

// The slip as rich text. Every text from the register or the settings is escaped, so a name or
// a reason holding markup prints as typed.
QString gatePassSlipHtml(const QString &schoolName, const GatePassRecord &pass);

// Paints the slip over the target (page units, landscape, see PageSpace), the school named by
// the setting "school_name".
void paintGatePassSlip(QPainter *painter, const QRectF &target, const GatePassRecord &pass);

bool writeGatePassSlipPdf(const GatePassRecord &pass, const QString &path, QString *error = nullptr);

} // namespace quellora
