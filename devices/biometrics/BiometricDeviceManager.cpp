#include "devices/biometrics/BiometricDeviceManager.h"

namespace quellora {

BiometricDeviceManager *BiometricDeviceManager::instance() {
    static BiometricDeviceManager *manager = new BiometricDeviceManager;
    return manager;
}

} // namespace quellora
