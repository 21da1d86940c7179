#pragma once

#include "platform/base/Subscription.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform {

class RunLoop;

// Where power sources come from: the system (PowerSourcesSysfs), a device world
// (PowerSourcesSimulated) or a test (FakePowerSources). PowerSources picks one per process.
// Every member may be called from any thread.
class PowerSourcesBackend {
public:
    virtual ~PowerSourcesBackend() = default;

    // The description dictionary of every power source now, in the system's order.
    virtual std::vector<Value> descriptions() const = 0;

    // Calls `changed` on `runLoop`'s thread whenever the power sources changed, as long as the
    // returned subscription is held. Once it is gone no further call starts.
    [[nodiscard]] virtual Subscription watch(RunLoop& runLoop, std::function<void()> changed) = 0;
};

}
