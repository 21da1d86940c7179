#pragma once

#include "framework/xpc/DeviceObserverRemote.h"

#include <memory>

namespace ampora {

// Warns the user when the helper does not answer: checkHelperAlive() asks the helper once for its
// device list and, when the request has not completed `waitTime` seconds later, runs a modal alert
// ("Warning: cannot communicate with helper app."). Any completion counts as an answer, with a list
// or with an error, except RemoteDeviceObserver's "no connection yet" error (the login item could
// not be registered): that request was never sent. An answer after the wait does not take the
// alert back.
//
//     m_helperAppAliveStatusChecker = std::make_unique<HelperAppAliveStatusChecker>(m_observer, 20.0);
//     m_helperAppAliveStatusChecker->checkHelperAlive();
//
// Made and called on the main thread; the completion may arrive on any thread and only hops to the
// main queue. The pending check keeps its flag alive, not the checker.
class HelperAppAliveStatusChecker {
public:
    HelperAppAliveStatusChecker(std::shared_ptr<DeviceObserverRemote> observer, double waitTime);

    const std::shared_ptr<DeviceObserverRemote>& observer() const { return m_observer; }
    double waitTime() const { return m_waitTime; }

    // Starts one check and returns at once.
    void checkHelperAlive();

private:
    const std::shared_ptr<DeviceObserverRemote> m_observer;
    const double m_waitTime;
};

}
