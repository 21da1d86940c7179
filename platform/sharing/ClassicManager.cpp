/*
 * Makes managers that hold one queue and one backend for life and pass the question of paired
 * peers straight to that backend.
 */
#include "platform/sharing/ClassicManager.h"

#include "platform/sharing/NearbyBackend.h"

namespace platform {

std::shared_ptr<ClassicManager> ClassicManager::create(std::shared_ptr<DispatchQueue> queue)
{
    // The shared backend is looked up now, so an override installed later does not affect this
    // manager.
    return create(std::move(queue), NearbyBackend::shared());
}

std::shared_ptr<ClassicManager> ClassicManager::create(std::shared_ptr<DispatchQueue> queue, std::shared_ptr<NearbyBackend> backend)
{
    return std::make_shared<ClassicManager>(std::move(queue), std::move(backend));
}

ClassicManager::ClassicManager(std::shared_ptr<DispatchQueue> queue, std::shared_ptr<NearbyBackend> backend)
    : m_queue(std::move(queue))
    , m_backend(std::move(backend))
{
}

std::optional<std::vector<std::shared_ptr<ClassicPeer>>> ClassicManager::retrievePairedPeers() const
{
    return m_backend->pairedPeers();
}

}
