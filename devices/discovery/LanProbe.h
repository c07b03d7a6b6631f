#pragma once

namespace quellora {

// What the last LAN probe of this process did: how many connection attempts it made and the
// most sockets it held open at once.
struct LanProbeReport {
    int probes = 0;
    int peakSockets = 0;
};

LanProbeReport lastLanProbeReport();

// How many attempts run at once and how long each batch waits for them.
inline constexpr int kLanProbeBatchSize = 96;
inline constexpr int kLanProbeBatchWaitMs = 150;

} // namespace quellora
