#pragma once

#include "platform/foundation/Value.h"
#include "platform/world/WorldStep.h"

#include <memory>
#include <string_view>
#include <vector>

namespace platform {

// A simulated world of hardware, read from a property-list file (XML or binary) named by the
// environment variable DEVICE_WORLD_FILE. The root is a dictionary of sections, one per hardware
// area ("powerSources", "bluetooth", "nearby", "mobileDevices", ...); each section is an array of
// steps { "at": <seconds since the world started playing>, "state": <the area's state> }. An area
// whose section is present uses its simulated backend; otherwise its real one.
//
//     if (auto world = DeviceWorld::fromEnvironment(); world && world->hasSection("powerSources"))
//         backend = makeSimulatedBackend(world->timeline("powerSources"));
//
// Immutable once made; every member may be called from any thread.
class DeviceWorld {
public:
    // The world of DEVICE_WORLD_FILE, read once per process on the first call. None when the
    // variable is unset or empty; an unreadable file or one whose root is not a dictionary is
    // logged and gives none.
    static std::shared_ptr<const DeviceWorld> fromEnvironment();
    // None (logged) when `root` is not a dictionary.
    static std::shared_ptr<const DeviceWorld> fromValue(Value root);

    bool hasSection(std::string_view name) const;
    // The section's steps sorted by `at` (steps of equal time keep their order). A step that is not
    // a dictionary, lacks "state" or whose "at" is not a finite number of at least 0 is dropped and
    // logged; a section that is not an array gives no steps (logged); an absent one gives none.
    std::vector<WorldStep> timeline(std::string_view name) const;

private:
    explicit DeviceWorld(Value root);

    const Value m_root;
};

}
