#include "platform/system/SystemVersion.h"

#include <mutex>

namespace platform {

namespace {

constexpr SystemVersion implementedVersion { 11, 0, 0 };

std::mutex versionMutex;
std::optional<SystemVersion> versionOverride;

} // namespace

SystemVersion SystemVersion::current()
{
    std::lock_guard lock(versionMutex);
    return versionOverride.value_or(implementedVersion);
}

bool SystemVersion::isAtLeast(const SystemVersion& version)
{
    return current() >= version;
}

void SystemVersion::setForTesting(std::optional<SystemVersion> version)
{
    std::lock_guard lock(versionMutex);
    versionOverride = version;
}

} // namespace platform
