#pragma once

#include "platform/dispatch/DispatchQueue.h"
#include "platform/sharing/ClassicPeer.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform {

class NearbyBackend;

// The classic Bluetooth peer manager: lists the peers paired with this computer. It is made on a
// queue, where a backend with peer events would deliver them; the manager has none yet.
//
//   auto manager = ClassicManager::create(queue);
//   if (auto peers = manager->retrievePairedPeers()) ...
//
// Every member may be called from any thread.
class ClassicManager {
public:
    // A manager over NearbyBackend::shared().
    static std::shared_ptr<ClassicManager> create(std::shared_ptr<DispatchQueue> queue);
    static std::shared_ptr<ClassicManager> create(std::shared_ptr<DispatchQueue> queue, std::shared_ptr<NearbyBackend> backend);

    ClassicManager(std::shared_ptr<DispatchQueue> queue, std::shared_ptr<NearbyBackend> backend);

    const std::shared_ptr<DispatchQueue>& queue() const { return m_queue; }
    // The paired peers, in the backend's order; nothing when the backend cannot tell.
    std::optional<std::vector<std::shared_ptr<ClassicPeer>>> retrievePairedPeers() const;

private:
    const std::shared_ptr<DispatchQueue> m_queue;
    const std::shared_ptr<NearbyBackend> m_backend;
};

}
