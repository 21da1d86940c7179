#pragma once

#include "platform/base/ScopedOverride.h"

#include <compare>
#include <optional>

namespace platform {

// The version of the platform interface this layer implements. Code written for a system with
// several generations of an interface asks `isAtLeast` and takes the branch of that generation.
// The layer implements the 11.0 generation; tests set an earlier one to exercise older branches.
//
// Thread-safe: `current` may be read from any thread; a test holds a ScopedOverride of
// `versionOverride` around the code under test.
struct SystemVersion {
    int majorVersion = 0;
    int minorVersion = 0;
    int patchVersion = 0;

    friend auto operator<=>(const SystemVersion&, const SystemVersion&) = default;

    static SystemVersion current();
    static bool isAtLeast(const SystemVersion& version);

    // Replaces the running version while a test holds it; no value: the one the layer implements.
    static OverrideSlot<std::optional<SystemVersion>>& versionOverride();
};

} // namespace platform
