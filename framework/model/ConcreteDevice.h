#pragma once

#include "framework/model/Device.h"
#include "platform/foundation/ArchiveClass.h"
#include "platform/foundation/Object.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
}

namespace ampora {

// A copy of what a client shows of one device: identifier, name, level, charging state and
// picture. The only device type that crosses a process boundary: the helper makes fresh ones for
// every reply and push, they travel in keyed archives recorded as "AmporaKit.ConcreteDevice", and
// the receiver owns the decoded copies.
//
// Every write of a settable field is bracketed by willChangeValueForKey / didChangeValueForKey
// under the field's name, whether or not the value differs; update(to:) notifies only the
// fields that differ. No lock: one thread at a time makes, changes and reads a snapshot, and
// notifications arrive on the writing thread.
class ConcreteDevice : public platform::Object {
public:
    static constexpr const char* archivedClassName = "AmporaKit.ConcreteDevice";
    static constexpr bool supportsSecureCoding = true;

    // Reads the device's identifier, name, level, charging state and icon once each, in that
    // order; keeps the icon object itself and no reference to the device.
    static std::shared_ptr<ConcreteDevice> create(const Device& device);
    // Decodes the archive keys; nullptr when "identifier", "deviceName" or
    // "batteryPercentLevel" is missing or of another class. A missing "isCharging" reads as
    // false, a missing "icon" as no icon.
    static std::shared_ptr<ConcreteDevice> create(platform::KeyedUnarchiver& coder);
    // The class that archives and secure decoding know snapshots by.
    static const platform::ArchiveClass& archiveClass();

    ~ConcreteDevice() override = default;

    const std::string& identifier() const { return m_identifier; }
    virtual std::string deviceName() const;
    virtual void setDeviceName(std::string deviceName);
    virtual std::uint16_t batteryPercentLevel() const;
    virtual void setBatteryPercentLevel(std::uint16_t batteryPercentLevel);
    virtual bool isCharging() const;
    virtual void setIsCharging(bool isCharging);
    virtual std::shared_ptr<const platform::Image> icon() const;
    virtual void setIcon(std::shared_ptr<const platform::Image> icon);

    // Makes name, level, charging state and icon (in this order) equal to `other`'s, notifying
    // each field that changes; the identifier stays the receiver's own.
    virtual void update(const ConcreteDevice& other);

    // Writes "identifier", "deviceName", "batteryPercentLevel", "isCharging" and "icon" in order.
    void encode(platform::KeyedArchiver& coder) const;

    // Equal identifier, name, level and charging state; the icon takes no part. False for
    // nothing and for objects of other classes.
    bool isEqual(const platform::Object* other) const;
    std::size_t hash() const;
    // (identifier: <id>, name: <name>, battery: <level>%, isCharging: <true|false>, icon name: <Optional("<name>")|nil>)
    std::string description() const override;
    // "deviceName", "batteryPercentLevel", "isCharging" and "icon" (an Image reference) by name.
    platform::AnyValue valueForKey(const std::string& key) const override;

protected:
    ConcreteDevice(std::string identifier, std::string deviceName, std::uint16_t batteryPercentLevel, bool isCharging,
        std::shared_ptr<const platform::Image> icon);

private:
    std::string m_identifier;
    std::string m_deviceName;
    std::uint16_t m_batteryPercentLevel;
    bool m_isCharging;
    std::shared_ptr<const platform::Image> m_icon;
};

using ConcreteDeviceList = std::vector<std::shared_ptr<ConcreteDevice>>;

}
