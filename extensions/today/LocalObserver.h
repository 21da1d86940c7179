#pragma once

#include "extensions/today/LocalObserverDelegate.h"
#include "framework/xpc/DeviceObserverRemoteDelegate.h"
#include "platform/base/ScopedOverride.h"

#include <memory>

namespace ampora {

class RemoteDeviceObserver;

// The Today extension's one connection to the helper: receives every list the helper pushes,
// keeps the last one and tells its delegate (the view controller) when it changes.
//
//     LocalObserver::shared()->setDelegate(viewController);
//     LocalObserver::shared()->devices();   // the last list received; empty at first
//
// shared() is made on first use: a synchronous RemoteDeviceObserver whose delegate is the new
// observer, then started (which asks the helper for the list once). Tests install their own
// observer through sharedOverride().
//
// Threads: pushes (didUpdateDevices) arrive on any thread and hop asynchronously to the main
// queue; devices, setDevices, the delegate and storeDevicesAndNotify are main queue only, checked
// in every build (the process stops otherwise). The delegate is held weakly.
class LocalObserver : public DeviceObserverRemoteDelegate, public std::enable_shared_from_this<LocalObserver> {
public:
    static std::shared_ptr<LocalObserver> shared();
    static platform::OverrideSlot<std::shared_ptr<LocalObserver>>& sharedOverride();
    // An observer over `remoteObserver`: it becomes the remote observer's delegate, then the remote
    // observer is started.
    static std::shared_ptr<LocalObserver> create(std::shared_ptr<RemoteDeviceObserver> remoteObserver);

    const ConcreteDeviceList& devices() const;
    void setDevices(ConcreteDeviceList devices);
    const std::shared_ptr<RemoteDeviceObserver>& remoteObserver() const { return m_remoteObserver; }

    std::shared_ptr<LocalObserverDelegate> delegate() const;
    void setDelegate(std::weak_ptr<LocalObserverDelegate> delegate);

    // From the helper, on a thread of the XPC layer: receiveDevices.
    void didUpdateDevices(ConcreteDeviceList devices) override;
    // storeDevicesAndNotify now when on the main thread, else asynchronously on the main queue.
    void receiveDevices(ConcreteDeviceList list);
    // Stores `list` and tells the delegate, unless it equals the stored list. Main queue.
    void storeDevicesAndNotify(ConcreteDeviceList list);

private:
    explicit LocalObserver(std::shared_ptr<RemoteDeviceObserver> remoteObserver);

    ConcreteDeviceList m_devices;
    const std::shared_ptr<RemoteDeviceObserver> m_remoteObserver;
    std::weak_ptr<LocalObserverDelegate> m_delegate;
};

}
