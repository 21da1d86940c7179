#pragma once

#include "platform/base/ScopedOverride.h"
#include "platform/iokit/PowerSourceNotificationSource.h"
#include "platform/iokit/PowerSourcesSnapshot.h"

#include <functional>
#include <memory>

namespace platform {

class PowerSourcesBackend;

// The computer's power sources: a snapshot of their descriptions and a notification of changes.
//
//     auto snapshot = PowerSources::copyInfo();
//     for (auto entry : snapshot->list())
//         if (auto description = snapshot->description(entry)) ...
//     m_source = PowerSources::createRunLoopSource([weakThis] { ... });
//     m_source->addToRunLoop(RunLoop::main());
//
// The backend is chosen on first use: the device world's "powerSources" section when the world
// has one (PowerSourcesSimulated), else the system's batteries under /sys/class/power_supply
// (PowerSourcesSysfs). Every member may be called from any thread.
class PowerSources {
public:
    PowerSources() = delete;

    static std::shared_ptr<const PowerSourcesSnapshot> copyInfo();
    // A notification source of the current backend; it notifies once added to a run loop.
    static std::unique_ptr<PowerSourceNotificationSource> createRunLoopSource(std::function<void()> callback);

    static std::shared_ptr<PowerSourcesBackend> backend();
    // Tests (and tools) replace the backend for what is created while they hold a ScopedOverride.
    static OverrideSlot<std::shared_ptr<PowerSourcesBackend>>& backendOverride();
};

}
