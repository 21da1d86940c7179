#pragma once

#include "framework/observer/DeviceObserverDelegate.h"
#include "framework/observer/DeviceProvider.h"
#include "framework/observer/Pacer.h"
#include "framework/xpc/DeviceObserverRemote.h"
#include "platform/base/Subscription.h"
#include "platform/base/WeakDelegate.h"

#include <memory>
#include <vector>

namespace platform {
class ObserverList;
}

namespace ampora {

// Joins the registered sources into one ordered list and turns their change reports into at
// most one `refreshDevices` per 0.5-second period, delivered on the main queue.
//
// Registration happens during set-up, on the owning thread, before `start()`; the provider list
// has no lock. Reports may come from any thread; `allConnectedDevices()` may be read from any
// thread and is computed afresh on every read. The delegate is held weakly.
class DeviceObserver : public DeviceProviderDelegate, public DeviceObserverRemote, public std::enable_shared_from_this<DeviceObserver> {
public:
    static constexpr double pacingInterval = 0.5;

    static std::shared_ptr<DeviceObserver> create();
    ~DeviceObserver() override = default;

    virtual std::shared_ptr<DeviceObserverDelegate> delegate() const;
    virtual void setDelegate(std::weak_ptr<DeviceObserverDelegate> delegate);

    // Calls `observer` on the main queue after each refresh has reached the delegate (also when
    // there is none), for what shows the list besides the delegate; until the Subscription goes.
    [[nodiscard]] platform::Subscription observeRefreshes(std::function<void()> observer);

    // Makes the observer the provider's delegate, then appends it. No check for repeats.
    virtual void registerDeviceProvider(std::shared_ptr<DeviceProvider> provider);
    // Start or stop every registered provider, in registration order. The pacer is untouched.
    virtual void start();
    virtual void stop();

    // The providers' devices concatenated in registration order, stably sorted by kind and then
    // by name in code-point order, the first device of each identifier kept, each replaced by its
    // sub-devices, and devices without a reading (level 0) moved behind all others.
    virtual DeviceList allConnectedDevices() const;

    void deviceProviderDidUpdateDeviceList(DeviceProvider& provider) final;

    // DeviceObserverRemote (no process exports an observer): answers at once, on the calling
    // thread, with a snapshot of each of allConnectedDevices() in order and no error.
    void devices(DevicesCompletionHandler completionHandler) override;
    // Does nothing.
    void checkForUpdates() override;

protected:
    DeviceObserver();

private:
    void createPacer();

    platform::WeakDelegate<DeviceObserverDelegate> m_delegate;
    std::vector<std::shared_ptr<DeviceProvider>> m_deviceProviders;
    std::shared_ptr<Pacer> m_pacer;
    const std::shared_ptr<platform::ObserverList> m_refreshObservers;
};

}
