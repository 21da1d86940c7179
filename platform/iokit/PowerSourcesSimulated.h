#pragma once

#include "platform/iokit/PowerSourcesBackend.h"
#include "platform/iokit/PowerSourcesWatchers.h"
#include "platform/world/WorldStep.h"

#include <mutex>

namespace platform {

class DispatchQueue;
class WorldPlayer;

// Power sources played from the device world's "powerSources" section. Each step's state is an
// array of power-source description dictionaries (the keys of PowerSourceKeys.h), for example
//     { "at": 120, "state": [ { "Name": "BAT0", "Type": "InternalBattery", "Is Present": true,
//                               "Current Capacity": 19, "Max Capacity": 100, "Is Charging": false,
//                               "Power Source State": "Battery Power", "Time to Empty": 40 } ] }
// The first step holds from the start; each later one replaces the list at its time, and watchers
// are told when the list differs from the one before. A state that is not an array is logged and
// skipped. Without steps there are no power sources. Any thread.
class PowerSourcesSimulated final : public PowerSourcesBackend, public std::enable_shared_from_this<PowerSourcesSimulated> {
public:
    static std::shared_ptr<PowerSourcesSimulated> create(std::vector<WorldStep> timeline);

    std::vector<Value> descriptions() const override;
    Subscription watch(RunLoop& runLoop, std::function<void()> changed) override;

private:
    PowerSourcesSimulated() = default;
    void apply(const Value& state);

    mutable std::mutex m_mutex;
    std::vector<Value> m_descriptions;
    PowerSourcesWatchers m_watchers;
    std::shared_ptr<DispatchQueue> m_queue;
    std::shared_ptr<WorldPlayer> m_player;
};

}
