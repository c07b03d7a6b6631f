#pragma once

#include "core/gatepasses/GatePassRecords.h"

class QPrinter;
class QWidget;

namespace quellora {

// The modal preview of the pass's A5 landscape slip, from which the desk prints it.
void previewGatePassSlip(QWidget *parent, const GatePassRecord &pass);
// The slip onto a printer, as the preview prints it.
void printGatePassSlip(const GatePassRecord &pass, QPrinter *printer);

} // namespace quellora
