#pragma once

// What the receipt printer's choice and transmission (HardwareDiscoveryManager's
// defaultReceiptPrinter and transmitEscPos) rest on.

#include "core/devices/DeviceRecords.h"

#include <QString>

namespace quellora {

// How long a printer may take to accept the connection, and then the bytes.
inline constexpr int kReceiptPrinterWaitMs = 1500;
// Shortens (or, 0, restores) both waits; for tests.
void setReceiptPrinterWaitLimit(int milliseconds);

// The stand-in used while no receipt printer is registered; it lives in memory only.
HardwareDeviceRecord virtualReceiptPrinter();

// "pos_spool/last_thermal_receipt.escpos" in the application's data folder: where every
// receipt for a printer the program cannot reach directly lands, each replacing the last.
QString receiptSpoolPath();

} // namespace quellora
