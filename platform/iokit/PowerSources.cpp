/*
 * Connects callers to one backend: snapshots copy its descriptions at the time of the call, and
 * notification sources keep a shared pointer to it. An override is looked up on each call, so it
 * affects only what is created while it is set; a source made earlier stays with its old backend.
 */
#include "platform/iokit/PowerSources.h"

#include "platform/iokit/PowerSourcesSimulated.h"
#include "platform/iokit/PowerSourcesSysfs.h"
#include "platform/log/LogHandle.h"
#include "platform/world/DeviceWorld.h"

namespace platform {

namespace {

constexpr std::string_view worldSection = "powerSources";

std::shared_ptr<PowerSourcesBackend> defaultBackend()
{
    static const LogHandle& log = LogHandle::named("platform", "PowerSources");
    // The world must also have the section; a world without it leaves the system's batteries in
    // use.
    if (auto world = DeviceWorld::fromEnvironment(); world && world->hasSection(worldSection)) {
        log.info("Power sources come from the device world");
        return PowerSourcesSimulated::create(world->timeline(worldSection));
    }
    log.debug("Power sources come from %@", std::string(PowerSourcesSysfs::systemRoot));
    return std::make_shared<PowerSourcesSysfs>(std::string(PowerSourcesSysfs::systemRoot));
}

}

std::shared_ptr<const PowerSourcesSnapshot> PowerSources::copyInfo()
{
    return std::make_shared<const PowerSourcesSnapshot>(backend()->descriptions());
}

std::unique_ptr<PowerSourceNotificationSource> PowerSources::createRunLoopSource(std::function<void()> callback)
{
    return std::make_unique<PowerSourceNotificationSource>(backend(), std::move(callback));
}

std::shared_ptr<PowerSourcesBackend> PowerSources::backend()
{
    if (auto backend = backendOverride().get())
        return backend;
    // Reached only without an override, so a test that overrides from the start never triggers
    // this one-time choice.
    static const auto chosen = defaultBackend();
    return chosen;
}

OverrideSlot<std::shared_ptr<PowerSourcesBackend>>& PowerSources::backendOverride()
{
    static auto* slot = new OverrideSlot<std::shared_ptr<PowerSourcesBackend>>; // kept for the process's life
    return *slot;
}

}
