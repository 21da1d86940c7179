#pragma once

#include "framework/observer/DeviceProvider.h"

#include <memory>

namespace platform {
class DispatchQueue;
class PowerSourceNotificationSource;
}

namespace ampora {

// The device source of the computer's own power sources: one MacDevice per power source, in the
// system's order, with no filter on kind or presence. start() reads them at once and then again
// after every power-source notification, which arrives on the main run loop; the delegate is
// told after every update, whether or not anything changed.
//
// The list is read and written only inside the synchronization queue, so connectedDevices() may
// be called from any thread. Updates run on the thread that calls start() (the main thread in
// both users) and then on the main thread, and tell the delegate there, after the write.
// stop() does nothing: a started provider keeps updating until it is destroyed, which ends its
// notifications.
class MacDeviceProvider final : public DeviceProvider, public std::enable_shared_from_this<MacDeviceProvider> {
public:
    // An empty provider, not yet subscribed; it reads nothing from the system.
    static std::shared_ptr<MacDeviceProvider> create();
    ~MacDeviceProvider() override;

    // Rebuilds the list from a new snapshot of the power sources and tells the delegate. A
    // power source without a description dictionary is left out.
    void updatePowerSources();

    DeviceList connectedDevices() const override;
    // Once per provider: one update now, then the notification on the main run loop.
    void start() override;
    void stop() override;

private:
    MacDeviceProvider();

    const std::shared_ptr<platform::DispatchQueue> m_synchronizationQueue;
    DeviceList m_connectedDevices;
    std::unique_ptr<platform::PowerSourceNotificationSource> m_notificationSource;
};

}
