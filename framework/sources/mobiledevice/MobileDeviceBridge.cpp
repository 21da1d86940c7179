/*
 * Reads the fields of a raw notification record by byte offset, and wraps the two wake-up calls so
 * that callers deal in an optional result and a const token.
 */
#include "framework/sources/mobiledevice/MobileDeviceBridge.h"

#include <cstring>

namespace {

template <typename Field>
Field fieldAt(const AMDeviceNotification* record, size_t offset)
{
    // memcpy works at any alignment; the record must hold at least offset + sizeof(Field) bytes.
    Field field;
    std::memcpy(&field, reinterpret_cast<const unsigned char*>(record) + offset, sizeof(field));
    return field;
}

}

AMDeviceRef AMX_getDevice(const AMDeviceNotification* record)
{
    return fieldAt<AMDeviceRef>(record, 0);
}

uint32_t AMX_getMessage(const AMDeviceNotification* record)
{
    return fieldAt<uint32_t>(record, 8);
}

AMDeviceSubscriptionRef AMX_getSubscription(const AMDeviceNotification* record)
{
    return fieldAt<AMDeviceSubscriptionRef>(record, 16);
}

std::optional<platform::Value::Dictionary> AMX_AMDeviceCreateWakeupToken(AMDeviceRef device)
{
    std::optional<platform::Value::Dictionary> result;
    // The status is dropped: the result stays empty unless the call fills it.
    AMDeviceCreateWakeupToken(device, nullptr, &result);
    return result;
}

AMStatus AMX_AMDeviceWakeupUsingToken(const platform::Value::Dictionary& token)
{
    platform::Value::Dictionary copy;
    for (const auto& [key, value] : token)
        copy.emplace(key, value);
    return AMDeviceWakeupUsingToken(copy);
}
