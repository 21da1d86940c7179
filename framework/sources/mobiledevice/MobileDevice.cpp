/*
 * Reads a mobile device's values over a connection and a session, and serves them from memory.
 * create() needs an identifier and one successful refresh(), which runs connect(), updateValues()
 * and disconnect() in that order. The steps report failure by throwing MobileDeviceError, which
 * refresh() catches. The getters take the lock only to copy a stored value, so they do not wait
 * for the device.
 */
#include "framework/sources/mobiledevice/MobileDevice.h"

#include "framework/catalogue/ProductCentral.h"
#include "framework/sources/mobiledevice/MobileDeviceBridge.h"
#include "framework/support/Log.h"
#include "platform/dispatch/DispatchQueue.h"

#include <cstdio>
#include <cstdlib>

namespace ampora {

namespace {

const std::string batteryDomain = "com.apple.mobile.battery";

std::string describeReference(AMDeviceRef device)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%p", static_cast<void*>(device));
    return text;
}

bool readBoolean(AMDeviceRef device, const std::string& key)
{
    auto value = AMDeviceCopyValue(device, batteryDomain, key).boolValue();
    // An absent or non-boolean value throws, so one missing key makes the whole read fail.
    if (!value)
        throw MobileDeviceError::valueUnavailable();
    return *value;
}

std::string readString(AMDeviceRef device, const std::optional<std::string>& domain, const std::string& key)
{
    platform::Value value = AMDeviceCopyValue(device, domain, key);
    if (!value.stringValue())
        throw MobileDeviceError::valueUnavailable();
    return *value.stringValue();
}

// The level as the device gives it, cut to 16 bits without scaling or clamping. A real number is
// cut towards zero first; one that is not finite or does not fit 64 bits is no level.
std::uint16_t readLevel(AMDeviceRef device)
{
    platform::Value value = AMDeviceCopyValue(device, batteryDomain, "BatteryCurrentCapacity");
    // The cast keeps the low 16 bits: 65586 gives 50 and -1 gives 65535.
    if (auto integer = value.integerValue())
        return static_cast<std::uint16_t>(*integer);
    if (auto integer = value.unsignedValue())
        return static_cast<std::uint16_t>(*integer);
    auto real = value.realValue();
    // The negated test also rejects NaN, for which both comparisons are false. The bounds lie just
    // inside the int64_t range, which ends near 9.22e18, so the cast below is defined.
    if (!real || !(*real > -9.2e18 && *real < 9.2e18))
        throw MobileDeviceError::valueUnavailable();
    return static_cast<std::uint16_t>(static_cast<int64_t>(*real));
}

}

std::shared_ptr<MobileDevice> MobileDevice::create(AMDeviceRef device)
{
    std::shared_ptr<MobileDevice> mobileDevice(new MobileDevice(device, AMX_AMDeviceCreateWakeupToken(device)));
    auto identifier = AMDeviceCopyDeviceIdentifier(device);
    if (!identifier) {
        Log::frameworkLog().error("could not get identifier for device %@", describeReference(device));
        return nullptr;
    }
    // A missing token is only logged; the device is still created, and token() stays empty for its
    // lifetime.
    if (mobileDevice->m_token)
        Log::frameworkLog().debug("did create device token for device %@", *identifier);
    else
        Log::frameworkLog().error("error creating device token for device %@", *identifier);
    // Runs on the caller's thread, so create() must not be called on the main queue either.
    if (!mobileDevice->refresh())
        return nullptr;
    return mobileDevice;
}

MobileDevice::MobileDevice(AMDeviceRef device, std::optional<platform::Value::Dictionary> token)
    : m_device(device)
    , m_token(std::move(token))
{
}

bool MobileDevice::refresh()
{
    // Checked before the device is contacted and, unlike an assert, in release builds too.
    if (platform::DispatchQueue::main()->isCurrent()) {
        std::fprintf(stderr, "Fatal error: MobileDevice::refresh() must not be called on the main queue\n");
        std::abort();
    }
    try {
        connect();
        updateValues();
    } catch (const MobileDeviceError&) {
        return false;
    }
    try {
        disconnect();
    } catch (const MobileDeviceError&) {
    }
    return true;
}

void MobileDevice::connect()
{
    // The first connection logs an empty identifier, since updateValues() has not stored one yet.
    Log::frameworkLog().debug("connecting to device %@", identifier());
    if (AMStatus status = AMDeviceConnect(m_device)) {
        Log::frameworkLog().debug("error connecting: %d", status);
        throw MobileDeviceError::error(status);
    }
    if (AMStatus status = AMDeviceStartSession(m_device)) {
        Log::frameworkLog().debug("error starting session: %d", status);
        throw MobileDeviceError::error(status);
    }
}

void MobileDevice::disconnect()
{
    Log::frameworkLog().debug("disconnecting from device %@", identifier());
    AMDeviceConnect(m_device);
    if (AMStatus status = AMDeviceStopSession(m_device)) {
        Log::frameworkLog().debug("error stopping session: %d", status);
        throw MobileDeviceError::error(status);
    }
    if (AMStatus status = AMDeviceDisconnect(m_device)) {
        Log::frameworkLog().debug("error disconnecting: %d", status);
        throw MobileDeviceError::error(status);
    }
}

void MobileDevice::updateValues()
{
    try {
        auto identifier = AMDeviceCopyDeviceIdentifier(m_device);
        if (!identifier)
            throw MobileDeviceError::valueUnavailable();
        bool batteryIsCharging = readBoolean(m_device, "BatteryIsCharging");
        bool externalConnected = readBoolean(m_device, "ExternalConnected");
        std::string deviceName = readString(m_device, std::nullopt, "DeviceName");
        std::uint16_t level = readLevel(m_device);
        std::string productType = readString(m_device, std::nullopt, "ProductType");

        Log::frameworkLog().debug("did update device values: %@", *identifier);
        // Taken only after the last read: a slow device does not hold up the getters, and a failed
        // read has already thrown, leaving the earlier values in place.
        std::lock_guard lock(m_lock);
        m_identifier = std::move(*identifier);
        // External power counts as charging: BatteryIsCharging false with ExternalConnected true
        // gives true.
        m_isCharging = batteryIsCharging || externalConnected;
        m_deviceName = std::move(deviceName);
        m_batteryPercentLevel = level;
        m_productType = std::move(productType);
    } catch (const MobileDeviceError& error) {
        // Logged here because refresh() drops the error and returns only false.
        Log::frameworkLog().error("did encounter error updating device values: %@", error.localizedDescription());
        throw;
    }
}

std::string MobileDevice::productType() const
{
    std::lock_guard lock(m_lock);
    return m_productType;
}

void MobileDevice::setIsCharging(bool isCharging)
{
    std::lock_guard lock(m_lock);
    // Holds until the next successful updateValues(), which overwrites it.
    m_isCharging = isCharging;
}

std::string MobileDevice::identifier() const
{
    // The string is copied before the lock is released, so the caller never shares it with a
    // writer. The mutex is not recursive: code that holds it must not call these getters.
    std::lock_guard lock(m_lock);
    return m_identifier;
}

std::string MobileDevice::deviceName() const
{
    std::lock_guard lock(m_lock);
    return m_deviceName;
}

std::uint16_t MobileDevice::batteryPercentLevel() const
{
    std::lock_guard lock(m_lock);
    return m_batteryPercentLevel;
}

bool MobileDevice::isCharging() const
{
    std::lock_guard lock(m_lock);
    return m_isCharging;
}

std::shared_ptr<const platform::Image> MobileDevice::icon() const
{
    // productType() has released the lock by the time it returns its copy, so the picture is
    // looked up without holding it.
    return ProductCentral::shared().deviceImage(deviceImageKind(productType()));
}

}
