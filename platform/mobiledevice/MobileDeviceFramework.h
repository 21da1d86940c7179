#pragma once

#include "platform/foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The entry points of the mobile-device framework, under the names its callers know them by. Each
// call forwards to the current backend (MobileDeviceBackend::current()): the real stack over
// usbmuxd, the simulated device world, or a fake that tests drive.
//
//     AMDeviceSubscriptionRef subscription = nullptr;
//     AMDeviceNotificationSubscribe(callback, 0, 0, nullptr, &subscription);
//     // callback(record) for every connection (1), disconnection (2) and end of subscription (3)
//     if (AMDeviceConnect(device) == kAMStatusSuccess && AMDeviceStartSession(device) == kAMStatusSuccess)
//         auto name = AMDeviceCopyValue(device, std::nullopt, "DeviceName");
//
// Every entry point may be called from any thread. The device calls block while the device answers
// (up to the transport's timeouts) and must not be made on a thread that has to stay responsive.
// A device reference stays valid for the life of the process once it has been reported, also after
// its device went away (calls on it then fail). A null reference gives a failure status or no value.

namespace platform {
class AttachedMobileDevice;
}
struct AMDeviceSubscription;

// The result of a call: 0 is success; any other value is a failure that callers only log.
using AMStatus = uint32_t;
// The kind of a notification; see the constants below. Other values may arrive and are unhandled.
using AMDeviceNotificationMessage = uint32_t;

using AMDeviceRef = platform::AttachedMobileDevice*;
using AMDeviceSubscriptionRef = AMDeviceSubscription*;

inline constexpr AMDeviceNotificationMessage kAMDeviceNotificationMessageConnected = 1;
inline constexpr AMDeviceNotificationMessage kAMDeviceNotificationMessageDisconnected = 2;
inline constexpr AMDeviceNotificationMessage kAMDeviceNotificationMessageUnsubscribed = 3;

inline constexpr AMStatus kAMStatusSuccess = 0;
// The failure statuses of this layer. The real backend reports its stack's errors as
// 0xE8000100 + n (transport error -n) and 0xE8000200 + n (lockdown error -n).
inline constexpr AMStatus kAMStatusInvalidArgument = 0xE8000001; // a null reference or callback
inline constexpr AMStatus kAMStatusNotConnected = 0xE8000002;    // no connection is open
inline constexpr AMStatus kAMStatusNoSession = 0xE8000003;       // no session is open
inline constexpr AMStatus kAMStatusUnsupported = 0xE8000004;     // the backend cannot do this

// The record handed to a subscription's callback. Its layout is fixed: device at byte 0, message
// at byte 8, subscription at byte 16.
struct AMDeviceNotification {
    AMDeviceRef device;
    AMDeviceNotificationMessage message;
    uint32_t padding;
    AMDeviceSubscriptionRef subscription;
};
static_assert(offsetof(AMDeviceNotification, device) == 0);
static_assert(offsetof(AMDeviceNotification, message) == 8);
static_assert(offsetof(AMDeviceNotification, subscription) == 16);

// Called with a record that is valid for the duration of the call, on the backend's event thread.
using AMDeviceNotificationCallback = void (*)(AMDeviceNotification* record);

// Registers `callback` for every device notification from now on; devices already attached are
// reported as connected. The two numbers and `context` are unused (callers pass zeros and null).
// Stores the new subscription in `*subscription` when it is not null. There is no unsubscribe.
AMStatus AMDeviceNotificationSubscribe(AMDeviceNotificationCallback callback, uint32_t unused0, uint32_t unused1,
    void* context, AMDeviceSubscriptionRef* subscription);

// The device's unique identifier, or none when it cannot be read.
std::optional<std::string> AMDeviceCopyDeviceIdentifier(AMDeviceRef device);
// Opens a connection (success when one is already open).
AMStatus AMDeviceConnect(AMDeviceRef device);
// Opens a session on the connection; fails for a device that is not paired with this computer.
AMStatus AMDeviceStartSession(AMDeviceRef device);
// The value stored under `key` in `domain` (or in no domain), read on the open session; none when
// there is no session or no such value.
platform::Value AMDeviceCopyValue(AMDeviceRef device, const std::optional<std::string>& domain, const std::string& key);
AMStatus AMDeviceStopSession(AMDeviceRef device);
AMStatus AMDeviceDisconnect(AMDeviceRef device);
// Leaves a token for waking the device later in `*token` (none when the backend has none);
// `options` is unused (callers pass null).
AMStatus AMDeviceCreateWakeupToken(AMDeviceRef device, const platform::Value* options,
    std::optional<platform::Value::Dictionary>* token);
// Asks the backend to wake the device that `token` belongs to.
AMStatus AMDeviceWakeupUsingToken(const platform::Value::Dictionary& token);
