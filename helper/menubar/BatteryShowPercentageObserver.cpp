/*
 * Polls the system's battery percentage choice and publishes it when it differs from the last
 * value. The constructor takes the first reading, create() starts the repeating timer, and the
 * destructor stops it.
 */
#include "helper/menubar/BatteryShowPercentageObserver.h"

#include "helper/menubar/BatteryShowPercentage.h"
#include "platform/dispatch/RunLoopTimer.h"
#include "platform/dispatch/ThreadChecks.h"

namespace ampora {

BatteryShowPercentageObserver::BatteryShowPercentageObserver()
    : shouldShowBatteryPercentage(*this, controlCenterBatteryShowPercentage().value_or(false))
{
}

BatteryShowPercentageObserver::~BatteryShowPercentageObserver()
{
    m_timer->invalidate();
}

std::shared_ptr<BatteryShowPercentageObserver> BatteryShowPercentageObserver::create()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // The constructor is private, which rules out make_shared; the timer is added afterwards
    // because its callback needs a weak pointer to the finished object.
    std::shared_ptr<BatteryShowPercentageObserver> observer(new BatteryShowPercentageObserver);
    observer->m_timer = platform::RunLoopTimer::scheduledTimer(platform::seconds(pollInterval), true,
        [weakObserver = std::weak_ptr(observer)](platform::RunLoopTimer&) {
            if (auto observer = weakObserver.lock())
                observer->poll();
        });
    return observer;
}

void BatteryShowPercentageObserver::poll()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    bool shown = controlCenterBatteryShowPercentage().value_or(false);
    if (shown == shouldShowBatteryPercentage.get())
        return;
    // During this call the published value is still the old one.
    if (onChange)
        onChange(shown);
    shouldShowBatteryPercentage = shown;
}

}
