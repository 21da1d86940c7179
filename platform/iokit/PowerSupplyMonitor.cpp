/*
 * Funnels a repeating timer, a wake observer and a udev descriptor into recheck() on one serial
 * queue, which reads again and reports a difference on the run loop. The callbacks hold the
 * monitor weakly, so they neither keep it alive nor act once it is gone. If udev cannot be
 * watched, the timer and the wake observer remain.
 */
#include "platform/iokit/PowerSupplyMonitor.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/DispatchSourceTimer.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/iokit/UdevMonitor.h"
#include "platform/log/LogHandle.h"
#include "platform/workspace/Workspace.h"

#include <system_error>

namespace platform {

// The first reading is taken on the creating thread, before any trigger exists. It calls m_read,
// which therefore has to be declared before m_lastReading.
PowerSupplyMonitor::PowerSupplyMonitor(std::function<std::vector<Value>()> read, RunLoop& runLoop, std::function<void()> changed)
    : m_queue(DispatchQueue::create("platform.iokit.power-supply"))
    , m_read(std::move(read))
    , m_runLoop(runLoop.weak_from_this())
    , m_changed(std::move(changed))
    , m_lastReading(m_read())
{
}

// Defined here because the header only forward-declares UdevMonitor, and unique_ptr needs the
// complete type to delete it.
PowerSupplyMonitor::~PowerSupplyMonitor() = default;

std::shared_ptr<PowerSupplyMonitor> PowerSupplyMonitor::create(std::function<std::vector<Value>()> read, RunLoop& runLoop, std::function<void()> changed)
{
    std::shared_ptr<PowerSupplyMonitor> monitor(new PowerSupplyMonitor(std::move(read), runLoop, std::move(changed)));
    // Not part of the constructor: weak_from_this() is empty until a shared_ptr owns the object.
    monitor->start();
    return monitor;
}

void PowerSupplyMonitor::start()
{
    std::weak_ptr<PowerSupplyMonitor> weakThis = weak_from_this();
    auto recheckLater = [weakThis] {
        if (auto monitor = weakThis.lock())
            monitor->recheck();
    };

    m_timer = DispatchSourceTimer::create(m_queue);
    m_timer->setEventHandler(recheckLater);
    const Duration interval = seconds(rereadIntervalSeconds);
    m_timer->schedule(Clock::now() + interval, interval, Duration::zero());
    m_timer->resume();

    m_wakeToken = Workspace::shared().addDidWakeObserver(m_queue, recheckLater);

    m_udev = UdevMonitor::create("power_supply");
    auto runLoop = m_runLoop.lock();
    if (!m_udev || !runLoop)
        return;
    try {
        m_udevWatch = runLoop->addFileDescriptor(m_udev->fileDescriptor(), [weakThis] {
            auto monitor = weakThis.lock();
            // Draining empties the descriptor, which would otherwise stay readable; a burst of
            // waiting events leads to a single recheck.
            if (monitor && monitor->m_udev->drain())
                monitor->m_queue->async([weakThis] {
                    if (auto monitor = weakThis.lock())
                        monitor->recheck();
                });
        });
    } catch (const std::system_error& error) {
        static const LogHandle& log = LogHandle::named("platform", "PowerSources");
        log.error("Cannot watch power-supply events: %@", error.what());
    }
}

void PowerSupplyMonitor::recheck()
{
    auto reading = m_read();
    if (reading == m_lastReading)
        return;
    // Stored before reporting, so the next reading is compared with this one. The serial queue
    // makes a lock unnecessary.
    m_lastReading = std::move(reading);
    if (auto runLoop = m_runLoop.lock())
        runLoop->perform([weakThis = weak_from_this()] {
            if (auto monitor = weakThis.lock())
                monitor->m_changed();
        });
}

}
