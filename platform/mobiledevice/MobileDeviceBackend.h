#pragma once

#include "platform/base/ScopedOverride.h"
#include "platform/mobiledevice/MobileDeviceFramework.h"

#include <memory>
#include <mutex>
#include <vector>

// What an AMDeviceSubscriptionRef points to.
struct AMDeviceSubscription {
    AMDeviceNotificationCallback callback;
};

namespace platform {

// Where the entry points of MobileDeviceFramework.h go: one backend per process, chosen at run time.
// The backend reports devices to every subscription and answers the wake-up call; the calls on one
// device go to its AttachedMobileDevice.
//
// Subclasses report device events with post(), on whatever thread the events arrive on; post() calls
// every subscription's callback on that thread, without holding a lock. Members may be called from
// any thread.
class MobileDeviceBackend {
public:
    virtual ~MobileDeviceBackend() = default;

    // The override a test holds; otherwise, decided on first use, the simulated backend when the
    // device-world file has a "mobileDevices" section, else the real one.
    static std::shared_ptr<MobileDeviceBackend> current();
    static OverrideSlot<std::shared_ptr<MobileDeviceBackend>>& backendOverride();

    // Adds a subscription. The first one starts the backend's events (which report the devices
    // already attached); a later one is told about the attached devices at once, on this thread.
    AMDeviceSubscriptionRef subscribe(AMDeviceNotificationCallback callback);

    virtual AMStatus wakeupUsingToken(const Value::Dictionary& token) = 0;

protected:
    // Calls every subscription's callback with a record of the device and message.
    void post(AttachedMobileDevice* device, AMDeviceNotificationMessage message);
    std::vector<AMDeviceSubscription*> subscriptions() const;

private:
    // Called once, at the first subscription, without any lock held: start reporting events,
    // beginning with a connection for every device already attached.
    virtual void startEvents() = 0;
    virtual std::vector<AttachedMobileDevice*> attachedDevices() const = 0;

    mutable std::mutex m_mutex;
    // Subscriptions are never removed, so the pointers handed out stay valid.
    std::vector<std::unique_ptr<AMDeviceSubscription>> m_subscriptions;
};

}
