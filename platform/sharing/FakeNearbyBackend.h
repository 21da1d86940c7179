#pragma once

#include "platform/sharing/BLEDevice.h"
#include "platform/sharing/BLEScanner.h"
#include "platform/sharing/ClassicPeer.h"
#include "platform/sharing/NearbyBackend.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

// A nearby world that tests (and the simulated backend) drive from code: devices come into
// range, change and go away, peers get paired.
//
//   auto backend = std::make_shared<platform::FakeNearbyBackend>();
//   platform::ScopedOverride installed(platform::NearbyBackend::backendOverride(), backend);
//   auto buds = std::make_shared<platform::BLEDevice>("8F1C…", fields, true);
//   backend->find(buds);                     // every active scanner reports "found"
//   buds->setAdvertisementFields(newFields);
//   backend->change(buds);                   // ... "changed"
//   backend->lose(buds);                     // ... "lost"
//
// A scanner that activates successfully hears "found" for every device in range at that moment,
// after its completion. Every member may be called from any thread; events reach the scanners
// through their dispatch queues.
class FakeNearbyBackend : public NearbyBackend {
public:
    // Puts the device in range (once; a second find only reports again) and reports it found.
    void find(std::shared_ptr<BLEDevice> device);
    void change(const std::shared_ptr<BLEDevice>& device);
    // Takes the device out of range and reports it lost.
    void lose(const std::shared_ptr<BLEDevice>& device);
    std::vector<std::shared_ptr<BLEDevice>> devicesInRange() const;

    // What pairedPeers() answers; nothing until a list (even an empty one) is set.
    void setPairedPeers(std::optional<std::vector<std::shared_ptr<ClassicPeer>>> peers);
    // Activations from now on fail with this error (none: they succeed, the default).
    void setActivationError(std::optional<Error> error);

    // Scanners that activated successfully and are neither invalidated nor released.
    std::vector<std::shared_ptr<BLEScanner>> activeScanners() const;
    // Every activation asked for, successful or not.
    int activationCount() const;

    void activateScanner(const std::shared_ptr<BLEScanner>& scanner, ActivationCompletion completion) override;
    void invalidateScanner(const BLEScanner& scanner) override;
    std::optional<std::vector<std::shared_ptr<ClassicPeer>>> pairedPeers() override;

private:
    void reportToAll(BLEScanner::Event event, const std::shared_ptr<BLEDevice>& device) const;

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<BLEDevice>> m_devicesInRange;
    std::optional<std::vector<std::shared_ptr<ClassicPeer>>> m_pairedPeers;
    std::optional<Error> m_activationError;
    std::vector<std::weak_ptr<BLEScanner>> m_scanners;
    int m_activationCount = 0;
};

}
