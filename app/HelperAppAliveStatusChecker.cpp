/*
 * Races one device-list request against a timer on the main queue. Both closures share a
 * heap-allocated flag: a completed request sets it, and the timer shows the alert if it is still
 * false.
 */
#include "app/HelperAppAliveStatusChecker.h"

#include "framework/support/Localization.h"
#include "framework/xpc/RemoteDeviceObserver.h"
#include "platform/appkit/Alert.h"
#include "platform/dispatch/DispatchQueue.h"

namespace ampora {

HelperAppAliveStatusChecker::HelperAppAliveStatusChecker(std::shared_ptr<DeviceObserverRemote> observer, double waitTime)
    : m_observer(std::move(observer))
    , m_waitTime(waitTime)
{
}

void HelperAppAliveStatusChecker::checkHelperAlive()
{
    // Read and written on the main queue only.
    auto answered = std::make_shared<bool>(false);
    // The arguments matter only for recognising the no-connection error. That case leaves the flag
    // false, so the alert still comes at the end of the wait and not at once.
    m_observer->devices([answered](std::optional<ConcreteDeviceList>, std::optional<platform::Error> error) {
        // Without a connection the request was never sent, so nothing answered it.
        if (error && RemoteDeviceObserver::isNoConnectionError(*error))
            return;
        platform::DispatchQueue::main()->async([answered] { *answered = true; });
    });
    // The timer runs even when an answer has arrived, and then just returns. An answer after the
    // alert sets a flag that is not read again.
    platform::DispatchQueue::main()->asyncAfter(platform::seconds(m_waitTime), [answered] {
        if (*answered)
            return;
        platform::Alert alert;
        alert.setMessageText(localized("Warning: cannot communicate with helper app."));
        alert.setInformativeText(localized("Please make sure that the Ampora app is in the Applications folder."));
        alert.runModal();
    });
}

}
