#pragma once

#include "platform/base/ScopedOverride.h"
#include "platform/base/Subscription.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

class DispatchQueue;
class ObserverList;

// The system's workspace notifications. So far one: the system woke from sleep, taken from the
// login manager's PrepareForSleep(false) signal on the system D-Bus when there is a system bus
// (without one the layer logs that once, at debug level, and never reports a wake on its own).
//
//     m_wakeToken = Workspace::shared().addDidWakeObserver(m_queue, [weakThis] { ... });
//
// Every member may be called from any thread. The bus is watched on a thread of the layer's own,
// started with the shared instance.
class Workspace {
public:
    static Workspace& shared();

    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // Runs `observer` on `queue` after every wake, until the returned token is destroyed or reset.
    // A wake that happens before the call is not reported to it.
    [[nodiscard]] Subscription addDidWakeObserver(std::shared_ptr<DispatchQueue> queue, std::function<void()> observer);

    // Reports a wake to every observer, as the system's signal does (tests, simulated worlds).
    void postDidWake();

    // Opens a URL (a web page, a mailto: message) with the user's preferred program, started
    // detached through xdg-open with the URL as its only argument; false (logged) when it cannot
    // be started. Nothing waits for the program or reports how it went. Any thread.
    static bool openURL(const std::string& url);
    // Tests see the URLs instead: the function is called in place of xdg-open.
    using URLOpener = std::function<bool(const std::string& url)>;
    static OverrideSlot<URLOpener>& openURLOverride();

private:
    Workspace();
    void watchSystemBus();

    const std::shared_ptr<ObserverList> m_observers;
};

}
