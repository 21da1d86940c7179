/*
 * Copies a live device into a snapshot, carries snapshots through keyed archives and brings an
 * existing snapshot up to date from a newer one. Both create functions end in the same protected
 * constructor, one fed by a Device and one by an unarchiver; encode writes the keys that the
 * decoding create reads, so the two must change together. Changes go through the setters, which
 * notify observers, and update calls a setter only for a field that differs. Equality and hash
 * cover the same four fields and leave out the icon.
 */
#include "framework/model/ConcreteDevice.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCoding.h"

#include <cmath>
#include <functional>

namespace ampora {

namespace {

// A number object taken as an unsigned 16-bit value, as the archive stores the level.
std::uint16_t unsigned16(const platform::Value& number)
{
    // The representations are tried in turn and the first one present wins. The cast keeps the low
    // 16 bits, so 65537 becomes 1 and -1 becomes 65535.
    if (auto integer = number.integerValue())
        return static_cast<std::uint16_t>(*integer);
    if (auto value = number.unsignedValue())
        return static_cast<std::uint16_t>(*value);
    if (auto flag = number.boolValue())
        return *flag;
    // A real is cut toward zero and then to 16 bits: 42.9 gives 42. Converting NaN, an infinity or
    // a value beyond the 64-bit range to an integer is undefined in C++, so those give 0; the
    // bound 9.2e18 lies just under 2^63.
    double real = number.realValue().value_or(0);
    return std::isfinite(real) && std::fabs(real) < 9.2e18 ? static_cast<std::uint16_t>(static_cast<std::int64_t>(real)) : 0;
}

}

ConcreteDevice::ConcreteDevice(std::string identifier, std::string deviceName, std::uint16_t batteryPercentLevel, bool isCharging,
    std::shared_ptr<const platform::Image> icon)
    : m_identifier(std::move(identifier))
    , m_deviceName(std::move(deviceName))
    , m_batteryPercentLevel(batteryPercentLevel)
    , m_isCharging(isCharging)
    , m_icon(std::move(icon))
{
}

std::shared_ptr<ConcreteDevice> ConcreteDevice::create(const Device& device)
{
    // Locals fix the order of the reads; the evaluation order of constructor arguments is
    // unspecified.
    std::string identifier = device.identifier();
    std::string deviceName = device.deviceName();
    std::uint16_t level = device.batteryPercentLevel();
    bool isCharging = device.isCharging();
    auto icon = device.icon();
    // The constructor is protected, so std::make_shared cannot reach it.
    return std::shared_ptr<ConcreteDevice>(new ConcreteDevice(std::move(identifier), std::move(deviceName), level, isCharging, std::move(icon)));
}

std::shared_ptr<ConcreteDevice> ConcreteDevice::create(platform::KeyedUnarchiver& coder)
{
    using platform::ArchiveClass;
    std::shared_ptr<const platform::Image> icon;
    auto identifier = coder.decodeObjectOfClass(ArchiveClass::string(), "identifier");
    // The coder's answer may hold no string, and the constructor call below dereferences it, so
    // this check must come first.
    if (!identifier.stringValue())
        return nullptr;
    auto deviceName = coder.decodeObjectOfClass(ArchiveClass::string(), "deviceName");
    if (!deviceName.stringValue())
        return nullptr;
    auto level = coder.decodeObjectOfClass(ArchiveClass::number(), "batteryPercentLevel");
    if (!level.scalarValue())
        return nullptr;
    bool isCharging = coder.decodeBool("isCharging");
    icon = coder.decodeObjectOfClass(platform::ImageCoding::archiveClass(), "icon").instance<platform::Image>(platform::ImageCoding::archiveClass());
    // A null icon alone is accepted, as an archive may have none. This check is what turns an
    // error recorded by the coder, for instance while reading the icon, into a failed decode.
    if (coder.hasFailed())
        return nullptr;
    return std::shared_ptr<ConcreteDevice>(new ConcreteDevice(*identifier.stringValue(), *deviceName.stringValue(),
        unsigned16(*level.scalarValue()), isCharging, std::move(icon)));
}

// Returns the same object on each call, so class sets may hold its address. The local static is
// built once, even when several threads arrive together.
const platform::ArchiveClass& ConcreteDevice::archiveClass()
{
    // Never destroyed: connections may still decode snapshots while the process exits.
    static const platform::ArchiveClass& concreteDeviceClass = *new platform::ArchiveClass(platform::ArchiveClass::make<ConcreteDevice>(
        archivedClassName, { "NSObject" },
        [](const ConcreteDevice& device, platform::KeyedArchiver& coder) { device.encode(coder); },
        [](platform::KeyedUnarchiver& coder) { return create(coder); }));
    return concreteDeviceClass;
}

std::string ConcreteDevice::deviceName() const
{
    return m_deviceName;
}

void ConcreteDevice::setDeviceName(std::string deviceName)
{
    // The first notice goes out while the field still holds the old value, the second once the new
    // one is in place; the other setters keep the same order.
    willChangeValueForKey("deviceName");
    m_deviceName = std::move(deviceName);
    didChangeValueForKey("deviceName");
}

std::uint16_t ConcreteDevice::batteryPercentLevel() const
{
    return m_batteryPercentLevel;
}

void ConcreteDevice::setBatteryPercentLevel(std::uint16_t batteryPercentLevel)
{
    willChangeValueForKey("batteryPercentLevel");
    m_batteryPercentLevel = batteryPercentLevel;
    didChangeValueForKey("batteryPercentLevel");
}

bool ConcreteDevice::isCharging() const
{
    return m_isCharging;
}

void ConcreteDevice::setIsCharging(bool isCharging)
{
    willChangeValueForKey("isCharging");
    m_isCharging = isCharging;
    didChangeValueForKey("isCharging");
}

std::shared_ptr<const platform::Image> ConcreteDevice::icon() const
{
    return m_icon;
}

void ConcreteDevice::setIcon(std::shared_ptr<const platform::Image> icon)
{
    willChangeValueForKey("icon");
    m_icon = std::move(icon);
    didChangeValueForKey("icon");
}

void ConcreteDevice::update(const ConcreteDevice& other)
{
    // Going through the virtual setters lets a subclass see the change and sends the
    // notifications.
    if (m_deviceName != other.m_deviceName)
        setDeviceName(other.m_deviceName);
    if (m_batteryPercentLevel != other.m_batteryPercentLevel)
        setBatteryPercentLevel(other.m_batteryPercentLevel);
    if (m_isCharging != other.m_isCharging)
        setIsCharging(other.m_isCharging);
    // Two icons are compared with Image's own operator==, and only when both exist. Two missing
    // icons count as the same; one missing icon counts as a change.
    bool sameIcon = m_icon && other.m_icon ? *m_icon == *other.m_icon : !m_icon && !other.m_icon;
    if (!sameIcon)
        setIcon(other.m_icon);
}

void ConcreteDevice::encode(platform::KeyedArchiver& coder) const
{
    using platform::ArchiveObject;
    using platform::Value;
    coder.encodeString(m_identifier, "identifier");
    coder.encodeString(m_deviceName, "deviceName");
    // Written as a number object because decoding asks for the number class under this key; the
    // charging flag is a plain bool on both sides.
    coder.encodeObject(ArchiveObject(Value(m_batteryPercentLevel)), "batteryPercentLevel");
    coder.encodeBool(m_isCharging, "isCharging");
    // A snapshot without an icon still writes the key, pointing at the archive's null object.
    coder.encodeObject(ArchiveObject::instance(m_icon, platform::ImageCoding::archiveClass()), "icon");
}

bool ConcreteDevice::isEqual(const platform::Object* other) const
{
    // The cast yields null for a null pointer as well as for an unrelated class, so one test
    // covers both.
    auto device = dynamic_cast<const ConcreteDevice*>(other);
    return device && m_identifier == device->m_identifier && m_deviceName == device->m_deviceName
        && m_batteryPercentLevel == device->m_batteryPercentLevel && m_isCharging == device->m_isCharging;
}

std::size_t ConcreteDevice::hash() const
{
    // Uses exactly the fields that isEqual compares; adding the icon here would give equal
    // snapshots different hashes.
    return std::hash<std::string>()(m_identifier) ^ std::hash<std::string>()(m_deviceName)
        ^ std::hash<std::uint16_t>()(m_batteryPercentLevel) ^ std::hash<bool>()(m_isCharging);
}

std::string ConcreteDevice::description() const
{
    // An icon without a name prints as nil, just like a missing icon.
    std::optional<std::string> iconName = m_icon ? m_icon->name() : std::nullopt;
    return "(identifier: " + m_identifier + ", name: " + m_deviceName + ", battery: " + std::to_string(m_batteryPercentLevel)
        + "%, isCharging: " + (m_isCharging ? "true" : "false") + ", icon name: "
        + (iconName ? "Optional(\"" + *iconName + "\")" : std::string("nil")) + ")";
}

platform::AnyValue ConcreteDevice::valueForKey(const std::string& key) const
{
    if (key == "deviceName")
        return platform::Value(m_deviceName);
    if (key == "batteryPercentLevel")
        return platform::Value(m_batteryPercentLevel);
    if (key == "isCharging")
        return platform::Value(m_isCharging);
    if (key == "icon")
        return m_icon;
    // Other keys, "identifier" among them, are left to the base class.
    return Object::valueForKey(key);
}

}
