#include "platform/sharing/NearbyBackend.h"

#include "platform/sharing/SimulatedNearbyBackend.h"
#include "platform/world/DeviceWorld.h"

#include <cerrno>
#include <mutex>

namespace platform {

namespace {

std::mutex sharedMutex;
std::shared_ptr<NearbyBackend> installedBackend;
std::shared_ptr<NearbyBackend> defaultBackend;

std::shared_ptr<NearbyBackend> makeDefaultBackend()
{
    if (auto world = DeviceWorld::fromEnvironment(); world && world->hasSection("nearby"))
        return SimulatedNearbyBackend::play(world->timeline("nearby"));
    return std::make_shared<NearbyBackend>();
}

}

std::shared_ptr<NearbyBackend> NearbyBackend::shared()
{
    std::lock_guard lock(sharedMutex);
    if (installedBackend)
        return installedBackend;
    if (!defaultBackend)
        defaultBackend = makeDefaultBackend();
    return defaultBackend;
}

void NearbyBackend::setShared(std::shared_ptr<NearbyBackend> backend)
{
    std::lock_guard lock(sharedMutex);
    installedBackend = std::move(backend);
}

void NearbyBackend::activateScanner(const std::shared_ptr<BLEScanner>&, ActivationCompletion completion)
{
    completion(Error(Error::posixDomain, ENOTSUP));
}

void NearbyBackend::invalidateScanner(const BLEScanner&)
{
}

std::optional<std::vector<std::shared_ptr<ClassicPeer>>> NearbyBackend::pairedPeers()
{
    return std::nullopt;
}

}
