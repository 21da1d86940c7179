/*
 * Picks the process's backend and fans device events out to subscribers. subscribe() stores the
 * callback; the first one starts the event source and later ones are told of the attached devices
 * directly, while post() delivers each event to a snapshot of the list. The mutex covers the list
 * alone and callbacks run without it, so a callback may subscribe in turn.
 */
#include "platform/mobiledevice/MobileDeviceBackend.h"

#include "platform/mobiledevice/MobileDeviceBackendUsbmuxd.h"
#include "platform/mobiledevice/MobileDeviceLog.h"
#include "platform/mobiledevice/SimulatedMobileDeviceBackend.h"
#include "platform/world/DeviceWorld.h"

namespace platform {

namespace {

constexpr std::string_view worldSection = "mobileDevices";

std::shared_ptr<MobileDeviceBackend> makeDefaultBackend()
{
    // A world file without the section falls through to the real backend.
    if (auto world = DeviceWorld::fromEnvironment(); world && world->hasSection(worldSection)) {
        mobileDeviceLog().info("mobile devices come from the device world");
        return SimulatedMobileDeviceBackend::create(world->timeline(worldSection));
    }
    return MobileDeviceBackendUsbmuxd::shared();
}

}

std::shared_ptr<MobileDeviceBackend> MobileDeviceBackend::current()
{
    // Looked up on each call and ahead of the static, so an override takes effect at any time and
    // does not trigger the default choice.
    if (auto backend = backendOverride().get())
        return backend;
    static auto* chosen = new std::shared_ptr<MobileDeviceBackend>(makeDefaultBackend()); // kept for the process's life
    return *chosen;
}

OverrideSlot<std::shared_ptr<MobileDeviceBackend>>& MobileDeviceBackend::backendOverride()
{
    static auto* slot = new OverrideSlot<std::shared_ptr<MobileDeviceBackend>>; // kept for the process's life
    return *slot;
}

AMDeviceSubscriptionRef MobileDeviceBackend::subscribe(AMDeviceNotificationCallback callback)
{
    AMDeviceSubscriptionRef subscription;
    bool isFirst;
    {
        std::lock_guard lock(m_mutex);
        // Read under the same lock as the insertion, so that just one caller finds the list empty
        // and starts the events.
        isFirst = m_subscriptions.empty();
        m_subscriptions.push_back(std::make_unique<AMDeviceSubscription>(AMDeviceSubscription { callback }));
        subscription = m_subscriptions.back().get();
    }
    if (isFirst) {
        // startEvents() has the attached devices reported as well, so going on to the loop below
        // would report them twice.
        startEvents();
        return subscription;
    }
    for (AttachedMobileDevice* device : attachedDevices()) {
        AMDeviceNotification record { device, kAMDeviceNotificationMessageConnected, 0, subscription };
        callback(&record);
    }
    return subscription;
}

// Copies the pointers out, so the vector may grow during the callbacks; the subscriptions are
// separate heap objects and do not move.
std::vector<AMDeviceSubscription*> MobileDeviceBackend::subscriptions() const
{
    std::lock_guard lock(m_mutex);
    std::vector<AMDeviceSubscription*> list;
    for (const auto& subscription : m_subscriptions)
        list.push_back(subscription.get());
    return list;
}

void MobileDeviceBackend::post(AttachedMobileDevice* device, AMDeviceNotificationMessage message)
{
    for (AMDeviceSubscription* subscription : subscriptions()) {
        AMDeviceNotification record { device, message, 0, subscription };
        subscription->callback(&record);
    }
}

}
