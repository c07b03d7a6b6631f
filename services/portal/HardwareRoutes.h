#pragma once

namespace quellora {

// The school's device list and the full device scan, read from a phone.
void installHardwareRoutes();

} // namespace quellora
