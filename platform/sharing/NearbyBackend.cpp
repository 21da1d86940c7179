/*
 * Chooses the backend that a process uses and supplies the base behaviour of a system without the
 * nearby facility. An override is looked up on each call to shared(), while the default choice is
 * made once and then kept.
 */
#include "platform/sharing/NearbyBackend.h"

#include "platform/sharing/SimulatedNearbyBackend.h"
#include "platform/world/DeviceWorld.h"

#include <cerrno>

namespace platform {

namespace {

std::shared_ptr<NearbyBackend> makeDefaultBackend()
{
    if (auto world = DeviceWorld::fromEnvironment(); world && world->hasSection("nearby"))
        return SimulatedNearbyBackend::play(world->timeline("nearby"));
    return std::make_shared<NearbyBackend>();
}

}

std::shared_ptr<NearbyBackend> NearbyBackend::shared()
{
    // While an override is set the default is not built, so the environment is not read for it.
    if (auto backend = backendOverride().get())
        return backend;
    // Initialised once even when several threads arrive together; later changes to the environment
    // have no effect.
    static const auto chosen = makeDefaultBackend();
    return chosen;
}

OverrideSlot<std::shared_ptr<NearbyBackend>>& NearbyBackend::backendOverride()
{
    static auto* slot = new OverrideSlot<std::shared_ptr<NearbyBackend>>; // kept for the process's life
    return *slot;
}

void NearbyBackend::activateScanner(const std::shared_ptr<BLEScanner>&, ActivationCompletion completion)
{
    // Completes before returning, on the caller's thread.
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
