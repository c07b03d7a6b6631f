#pragma once

#include "core/devices/DeviceRecords.h"

#include <QObject>

namespace quellora {

// The attendance terminals: pairing, punch download and the matching of punches to
// learners and staff. One per process.
class BiometricDeviceManager : public QObject {
    Q_OBJECT

public:
    static BiometricDeviceManager *instance();

signals:
    // Once for every punch processed, with the record as written to the punch log.
    void punchProcessed(quellora::BiometricPunchLogRecord record);

private:
    BiometricDeviceManager() = default;
};

} // namespace quellora
