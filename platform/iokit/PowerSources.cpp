#include "platform/iokit/PowerSources.h"

#include "platform/iokit/PowerSourcesSimulated.h"
#include "platform/iokit/PowerSourcesSysfs.h"
#include "platform/log/LogHandle.h"
#include "platform/world/DeviceWorld.h"

#include <mutex>

namespace platform {

namespace {

constexpr std::string_view worldSection = "powerSources";

std::mutex backendMutex;
std::shared_ptr<PowerSourcesBackend> currentBackend;

std::shared_ptr<PowerSourcesBackend> defaultBackend()
{
    static const LogHandle log("platform", "PowerSources");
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
    std::lock_guard lock(backendMutex);
    if (!currentBackend)
        currentBackend = defaultBackend();
    return currentBackend;
}

void PowerSources::setBackend(std::shared_ptr<PowerSourcesBackend> backend)
{
    std::lock_guard lock(backendMutex);
    currentBackend = std::move(backend);
}

}
