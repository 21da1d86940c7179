#pragma once

#include "platform/mobiledevice/MobileDeviceFramework.h"

#include <optional>

// Small helpers over the mobile-device framework, exported under these plain names; only the
// framework's own mobile-device code calls them.
//
// The record readers take a pointer to a notification record (AMDeviceNotification) and read its
// fields by position: the device at byte 0, the 32-bit message at byte 8, the subscription at
// byte 16. They are pure. The token helpers keep no state and may run on several threads at once.
extern "C" {
AMDeviceRef AMX_getDevice(const AMDeviceNotification* record);
uint32_t AMX_getMessage(const AMDeviceNotification* record);
AMDeviceSubscriptionRef AMX_getSubscription(const AMDeviceNotification* record);
}

// The framework's wake-up token for the device, or none when it gives none (the call's status is
// not looked at).
std::optional<platform::Value::Dictionary> AMX_AMDeviceCreateWakeupToken(AMDeviceRef device);
// Wakes the device that `token` belongs to with a copy of the token made key by key; returns the
// framework's status unchanged.
AMStatus AMX_AMDeviceWakeupUsingToken(const platform::Value::Dictionary& token);
