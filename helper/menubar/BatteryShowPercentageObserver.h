#pragma once

#include "platform/declarative/ObservableObject.h"

#include <functional>
#include <memory>

namespace platform {
class RunLoopTimer;
}

namespace ampora {

// Mirrors the system's "show battery percentage" choice (controlCenterBatteryShowPercentage(),
// false when unreadable) for the status item: read once at creation, then every 15 seconds on
// the main run loop's timer. A changed value is passed to `onChange` first and then published.
// The setting is polled, never observed: a change shows at the next tick.
//
// Main thread only. The timer holds the observer weakly and ends with it.
class BatteryShowPercentageObserver final : public platform::declarative::ObservableObject,
                                            public std::enable_shared_from_this<BatteryShowPercentageObserver> {
public:
    static constexpr double pollInterval = 15.0;

    static std::shared_ptr<BatteryShowPercentageObserver> create();
    ~BatteryShowPercentageObserver() override;

    platform::declarative::Published<bool> shouldShowBatteryPercentage;
    // Called with the new value before it is published; set by the menu bar controller.
    std::function<void(bool)> onChange;

private:
    BatteryShowPercentageObserver();
    void poll();

    std::shared_ptr<platform::RunLoopTimer> m_timer;
};

}
