/*
 * Builds fixed records in memory, one fresh copy returned by value per call, so a test can change
 * its copy without touching another's. Nothing here writes to the database, and fields left unset
 * keep their record type's defaults.
 */
#pragma once

// The payment, learner and receipt printer the counter-receipt tests print with.

#include "core/devices/DeviceRecords.h"
#include "core/finance/FinanceRecords.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/Money.h"

#include <QString>

namespace quellora::test {

inline FeeTransactionRecord sampleCounterPayment(const QString &receiptNo = QStringLiteral("RCT-2026-0007")) {
    FeeTransactionRecord tx;
    tx.receipt_no = receiptNo;
    tx.tx_type = QStringLiteral("PAYMENT");
    tx.tx_date = QStringLiteral("2026-03-01");
    tx.payment_method = QStringLiteral("M-Pesa");
    tx.reference_code = QStringLiteral("QAB12CD34");
    tx.votehead = QStringLiteral("Tuition");
    // 1500040 cents is 15,000.40: the cents part is neither zero nor two full digits, so dropped
    // cents or a lost leading zero would show.
    tx.amount = Money::fromCents(1500040);
    tx.recorded_by = QStringLiteral("Jane Bursar");
    return tx;
}

// In credit: the balance is below zero.
inline StudentRecord sampleCounterLearner() {
    StudentRecord learner;
    learner.admission_no = QStringLiteral("ADM-2026-014");
    learner.full_name = QStringLiteral("Amina Hassan");
    learner.grade_level = QStringLiteral("Grade 7");
    learner.stream = QStringLiteral("North");
    // -250000 cents is -2,500.00.
    learner.balance = Money::fromCents(-250000);
    return learner;
}

inline HardwareDeviceRecord receiptPrinterRecord(const QString &transport, const QString &endpoint,
                                                 const QString &name = QStringLiteral("Counter POS-80")) {
    HardwareDeviceRecord device;
    // Built from transport and endpoint alone: "USB" and "p1" give "TEST:USB:p1", so two records
    // differing only in name share one uid.
    device.device_uid = QStringLiteral("TEST:") + transport + QLatin1Char(':') + endpoint;
    device.name = name;
    device.category = QStringLiteral("RECEIPT_PRINTER");
    device.transport = transport;
    device.endpoint = endpoint;
    device.role_assignment = QStringLiteral("BURSAR_POS");
    return device;
}

} // namespace quellora::test
