/*
 * Forwards the framework's free functions to the current backend or to the device itself.
 * Subscribing and waking go through MobileDeviceBackend::current(), looked up at each call, while
 * the other calls go straight to the AttachedMobileDevice behind the reference, whichever backend
 * is current by then. Null references are answered here and not passed on.
 */
#include "platform/mobiledevice/MobileDeviceFramework.h"

#include "platform/mobiledevice/AttachedMobileDevice.h"
#include "platform/mobiledevice/MobileDeviceBackend.h"

using platform::MobileDeviceBackend;

AMStatus AMDeviceNotificationSubscribe(AMDeviceNotificationCallback callback, uint32_t, uint32_t, void*,
    AMDeviceSubscriptionRef* subscription)
{
    if (!callback)
        return kAMStatusInvalidArgument;
    AMDeviceSubscriptionRef made = MobileDeviceBackend::current()->subscribe(callback);
    // Callbacks may already have run inside subscribe(), before this is stored; they find the
    // subscription in their record.
    if (subscription)
        *subscription = made;
    return kAMStatusSuccess;
}

std::optional<std::string> AMDeviceCopyDeviceIdentifier(AMDeviceRef device)
{
    return device ? device->copyDeviceIdentifier() : std::nullopt;
}

AMStatus AMDeviceConnect(AMDeviceRef device)
{
    return device ? device->connect() : kAMStatusInvalidArgument;
}

AMStatus AMDeviceStartSession(AMDeviceRef device)
{
    return device ? device->startSession() : kAMStatusInvalidArgument;
}

platform::Value AMDeviceCopyValue(AMDeviceRef device, const std::optional<std::string>& domain, const std::string& key)
{
    // This call has no status to return, so a null device gives an empty Value.
    return device ? device->copyValue(domain, key) : platform::Value();
}

AMStatus AMDeviceStopSession(AMDeviceRef device)
{
    return device ? device->stopSession() : kAMStatusInvalidArgument;
}

AMStatus AMDeviceDisconnect(AMDeviceRef device)
{
    return device ? device->disconnect() : kAMStatusInvalidArgument;
}

AMStatus AMDeviceCreateWakeupToken(AMDeviceRef device, const platform::Value*, std::optional<platform::Value::Dictionary>* token)
{
    // Checked before the device, since the next step writes through the pointer.
    if (!token)
        return kAMStatusInvalidArgument;
    *token = std::nullopt;
    // The token was cleared first, so a null device does not leave the caller with an earlier one.
    return device ? device->createWakeupToken(*token) : kAMStatusInvalidArgument;
}

AMStatus AMDeviceWakeupUsingToken(const platform::Value::Dictionary& token)
{
    return MobileDeviceBackend::current()->wakeupUsingToken(token);
}
