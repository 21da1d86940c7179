/*
 * Lets a test play the part of the device framework. Attaching or detaching updates the list of
 * attached devices, then the device's reachability, and finally posts the notification, so a
 * callback sees the new state. m_mutex guards the lists and the wake-up data, and is released
 * before a notification goes out.
 */
#include "platform/mobiledevice/FakeMobileDeviceBackend.h"

#include <algorithm>

namespace platform {

std::shared_ptr<ScriptedMobileDevice> FakeMobileDeviceBackend::addDevice(std::optional<std::string> identifier)
{
    auto device = std::make_shared<ScriptedMobileDevice>(std::move(identifier));
    std::lock_guard lock(m_mutex);
    // This shared pointer keeps the device alive for the raw pointers in m_attached.
    m_devices.push_back(device);
    return device;
}

void FakeMobileDeviceBackend::attach(ScriptedMobileDevice& device)
{
    {
        // The block ends the lock before post(): callbacks run on this thread, and one that calls
        // wakeupUsingToken() would otherwise lock m_mutex twice.
        std::lock_guard lock(m_mutex);
        // Attaching twice keeps a single entry but still posts the message again.
        if (std::find(m_attached.begin(), m_attached.end(), &device) == m_attached.end())
            m_attached.push_back(&device);
    }
    device.setReachable(true);
    post(&device, kAMDeviceNotificationMessageConnected);
}

void FakeMobileDeviceBackend::detach(ScriptedMobileDevice& device)
{
    {
        std::lock_guard lock(m_mutex);
        std::erase(m_attached, &device);
    }
    device.setReachable(false);
    post(&device, kAMDeviceNotificationMessageDisconnected);
}

void FakeMobileDeviceBackend::endSubscription(ScriptedMobileDevice& device)
{
    post(&device, kAMDeviceNotificationMessageUnsubscribed);
}

void FakeMobileDeviceBackend::send(ScriptedMobileDevice& device, AMDeviceNotificationMessage message)
{
    post(&device, message);
}

void FakeMobileDeviceBackend::sendNullRecord()
{
    for (AMDeviceSubscription* subscription : subscriptions())
        subscription->callback(nullptr);
}

void FakeMobileDeviceBackend::setWakeupStatus(AMStatus status)
{
    std::lock_guard lock(m_mutex);
    m_wakeupStatus = status;
}

std::vector<Value::Dictionary> FakeMobileDeviceBackend::wakeups() const
{
    std::lock_guard lock(m_mutex);
    return m_wakeups;
}

AMStatus FakeMobileDeviceBackend::wakeupUsingToken(const Value::Dictionary& token)
{
    std::lock_guard lock(m_mutex);
    // The token is recorded even when the scripted status is a failure.
    m_wakeups.push_back(token);
    return m_wakeupStatus;
}

void FakeMobileDeviceBackend::startEvents()
{
    // Works on a copy of the list, so no lock is held while posting.
    for (AttachedMobileDevice* device : attachedDevices())
        post(device, kAMDeviceNotificationMessageConnected);
}

std::vector<AttachedMobileDevice*> FakeMobileDeviceBackend::attachedDevices() const
{
    std::lock_guard lock(m_mutex);
    return m_attached;
}

}
