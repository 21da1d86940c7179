#pragma once

#include "platform/base/ScopedOverride.h"
#include "platform/foundation/Error.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class BLEScanner;
class ClassicPeer;

// Where the nearby-device scanner and the classic-peer manager get their facts: the records of
// devices advertising nearby, and the classic peers paired with this computer. One backend
// serves a process; scanners and managers take it when they are made.
//
// Backends: FakeNearbyBackend (driven by tests), SimulatedNearbyBackend (the "nearby" section of
// the device-world file) and this class itself, which stands for a system without the facility:
// activation fails with ENOTSUP and there are no paired peers to tell. A radio backend would
// watch advertisements and report them through BLEScanner::report.
//
// Every member may be called from any thread.
class NearbyBackend {
public:
    using ActivationCompletion = std::function<void(std::optional<Error>)>;

    // The override a test holds, else the simulated world when the device-world file has a
    // "nearby" section, else a plain NearbyBackend, chosen on the first call. Scanners and managers
    // take it when they are made.
    static std::shared_ptr<NearbyBackend> shared();
    static OverrideSlot<std::shared_ptr<NearbyBackend>>& backendOverride();

    virtual ~NearbyBackend() = default;

    // Starts reporting events to the scanner and calls `completion` once, from any thread, with
    // the error that kept it from starting, if any. A scanner that failed gets no events.
    virtual void activateScanner(const std::shared_ptr<BLEScanner>& scanner, ActivationCompletion completion);
    // Stops reporting events to the scanner; nothing when it was not active.
    virtual void invalidateScanner(const BLEScanner& scanner);
    // The classic peers paired with this computer, or nothing when the backend cannot tell.
    virtual std::optional<std::vector<std::shared_ptr<ClassicPeer>>> pairedPeers();
};

}
