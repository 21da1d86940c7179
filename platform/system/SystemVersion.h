#pragma once

#include <compare>
#include <optional>

namespace platform {

// The version of the platform interface this layer implements. Code written for a system with
// several generations of an interface asks `isAtLeast` and takes the branch of that generation.
// The layer implements the 11.0 generation; tests set an earlier one to exercise older branches.
//
// Thread-safe: `current` may be read from any thread; `setForTesting` is meant for a test's
// set-up, before the code under test runs.
struct SystemVersion {
    int majorVersion = 0;
    int minorVersion = 0;
    int patchVersion = 0;

    friend auto operator<=>(const SystemVersion&, const SystemVersion&) = default;

    static SystemVersion current();
    static bool isAtLeast(const SystemVersion& version);

    // Replaces the running version; no value restores the one the layer implements.
    static void setForTesting(std::optional<SystemVersion> version);
};

} // namespace platform
