#pragma once

#include "platform/base/Subscription.h"
#include "platform/base/Subscription.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform {

class DispatchQueue;
class DispatchSourceTimer;
class RunLoop;
class UdevMonitor;

// The change watch of PowerSourcesSysfs. It reads the power sources again on every udev event of
// the power_supply subsystem (watched on the run loop), every 30 seconds on the platform clock
// (many batteries send no event when only their level moves) and after the system wakes, and calls
// `changed` on the run loop only when the reading differs from the last one, the first being the
// reading at creation, so an idle computer causes no notifications.
//
// Reading and comparing happen on a serial queue of its own. Any thread may create and destroy
// it; no call of `changed` starts after it is gone.
class PowerSupplyMonitor : public std::enable_shared_from_this<PowerSupplyMonitor> {
public:
    static constexpr double rereadIntervalSeconds = 30;

    static std::shared_ptr<PowerSupplyMonitor> create(std::function<std::vector<Value>()> read, RunLoop& runLoop, std::function<void()> changed);
    ~PowerSupplyMonitor();

private:
    PowerSupplyMonitor(std::function<std::vector<Value>()> read, RunLoop& runLoop, std::function<void()> changed);
    void start();
    void recheck();

    const std::shared_ptr<DispatchQueue> m_queue;
    const std::function<std::vector<Value>()> m_read;
    const std::weak_ptr<RunLoop> m_runLoop;
    const std::function<void()> m_changed;
    std::vector<Value> m_lastReading;
    std::shared_ptr<DispatchSourceTimer> m_timer;
    Subscription m_wakeToken;
    std::unique_ptr<UdevMonitor> m_udev;
    // Declared after m_udev: it stops watching the descriptor before the monitor closes it.
    Subscription m_udevWatch;
};

}
