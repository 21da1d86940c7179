#pragma once

#include "framework/model/Device.h"
#include "framework/sources/mobiledevice/MobileDeviceError.h"
#include "platform/foundation/Value.h"
#include "platform/mobiledevice/MobileDeviceFramework.h"

#include <functional>
#include <mutex>
#include <optional>

namespace ampora {

// One phone, tablet, music player or watch that the mobile-device framework reports, seen as a
// Device. It keeps the values last read from the device and its wake-up token, and opens a
// connection and a session for each read. Only MobileDeviceProvider creates and refreshes these
// objects; everything else sees them as Device.
//
//     auto device = MobileDevice::create(reference);   // reads once; nullptr when it cannot
//     device->refresh();                                // on the source's queue, never on main
//
// refresh(), connect(), disconnect() and updateValues() block on the device and run on the source's
// update queue; calling refresh() on the main queue stops the process. The Device members may be
// read from any thread meanwhile: the values are guarded by a lock and stored together, so a
// reader sees the values of one read. Equality and hashing use the identifier alone.
class MobileDevice final : public Device {
public:
    using MobileDeviceError = ampora::MobileDeviceError;

    // A device whose values have been read once, or nullptr (logged) when there is no identifier
    // or the first read fails.
    static std::shared_ptr<MobileDevice> create(AMDeviceRef device);

    // Connect, read, disconnect; true when the values were read (an error of disconnecting is
    // dropped). A failing step ends the sequence and leaves open what it opened.
    bool refresh();
    // Throw MobileDeviceError.
    void connect();
    void disconnect();
    // Reads identifier, charging state, name, level and product type, and stores them only when
    // every read succeeded.
    void updateValues();

    AMDeviceRef device() const { return m_device; }
    const std::optional<platform::Value::Dictionary>& token() const { return m_token; }
    std::string productType() const;
    // The source marks a disconnected device as not charging.
    void setIsCharging(bool isCharging);

    std::string identifier() const override;
    std::string deviceName() const override;
    std::uint16_t batteryPercentLevel() const override;
    bool isCharging() const override;
    // The device picture for the product type of the last read, chosen anew on every call.
    std::shared_ptr<const platform::Image> icon() const override;
    DeviceType type() const override { return DeviceType::mobileDevice; }

    bool operator==(const MobileDevice& other) const { return identifier() == other.identifier(); }

    MobileDevice(const MobileDevice&) = delete;
    MobileDevice& operator=(const MobileDevice&) = delete;

private:
    MobileDevice(AMDeviceRef device, std::optional<platform::Value::Dictionary> token);

    const AMDeviceRef m_device;
    mutable std::mutex m_lock;
    std::string m_identifier;
    bool m_isCharging = false;
    std::string m_deviceName;
    std::uint16_t m_batteryPercentLevel = 0;
    std::string m_productType;
    // Set once, at creation.
    const std::optional<platform::Value::Dictionary> m_token;
};

}

template <>
struct std::hash<ampora::MobileDevice> {
    size_t operator()(const ampora::MobileDevice& device) const { return std::hash<std::string>()(device.identifier()); }
};
