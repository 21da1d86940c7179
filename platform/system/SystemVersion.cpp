/*
 * Answers which platform version the process behaves as: a value in the override slot wins,
 * otherwise the constant applies.
 */
#include "platform/system/SystemVersion.h"


namespace platform {

namespace {

constexpr SystemVersion implementedVersion { 11, 0, 0 };

} // namespace

SystemVersion SystemVersion::current()
{
    return versionOverride().get().value_or(implementedVersion);
}

bool SystemVersion::isAtLeast(const SystemVersion& version)
{
    // Fields compare in declaration order, so 10.15.7 is below 11.0.0.
    return current() >= version;
}

OverrideSlot<std::optional<SystemVersion>>& SystemVersion::versionOverride()
{
    static auto* slot = new OverrideSlot<std::optional<SystemVersion>>; // kept for the process's life
    return *slot;
}

} // namespace platform
