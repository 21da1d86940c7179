/*
 * Holds the last known D-Bus properties of one Bluetooth device, grouped by interface, and answers
 * questions about it from them. The system writes through setInterface, changeProperties and
 * removeInterface; the readers go through property(), which copies a value out under the mutex,
 * and treat a missing or wrongly typed value as absent or false. The HID object and the peripheral
 * are made on first request and then kept, so callers share one of each.
 */
#include "platform/bluetooth/BlueZDevice.h"

#include "platform/bluetooth/BlueZHIDDevice.h"
#include "platform/bluetooth/BlueZPeripheral.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

constexpr const char* deviceInterface = "org.bluez.Device1";
constexpr const char* batteryInterface = "org.bluez.Battery1";
constexpr std::string_view hidUUID = "00001124-0000-1000-8000-00805f9b34fb";
constexpr std::string_view hidOverGATTUUID = "00001812-0000-1000-8000-00805f9b34fb";
constexpr std::string_view batteryServiceUUID = "0000180f-0000-1000-8000-00805f9b34fb";

// Class of device: major class "peripheral", and the minor class's keyboard and pointing bits
// and its digitizer-tablet subtype.
constexpr std::uint64_t peripheralMajorClass = 0x05;
constexpr std::uint64_t keyboardBit = 1 << 6;
constexpr std::uint64_t pointingBit = 1 << 7;
constexpr std::uint64_t digitizerSubtype = 0x05;
// Appearances of the HID category.
constexpr std::uint64_t firstHIDAppearance = 0x03C0;
constexpr std::uint64_t lastHIDAppearance = 0x03FF;
constexpr std::uint64_t keyboardAppearance = 0x03C1;
constexpr std::uint64_t mouseAppearance = 0x03C2;
constexpr std::uint64_t digitizerAppearance = 0x03C5;

bool isPeripheralClass(std::uint64_t deviceClass)
{
    // Bits 8 to 12 hold the major class: 0x2540 >> 8 is 0x25, and masked with 0x1F that gives
    // 0x05, a peripheral.
    return ((deviceClass >> 8) & 0x1F) == peripheralMajorClass;
}

std::uint64_t subtype(std::uint64_t deviceClass)
{
    // Bits 2 to 5 hold the subtype: 0x2594 >> 2 is 0x965, whose low four bits are 0x05, the
    // digitizer.
    return (deviceClass >> 2) & 0x0F;
}

}

std::shared_ptr<BlueZDevice> BlueZDevice::create(std::string path, std::weak_ptr<BluetoothSystemBlueZ> system, std::filesystem::path powerSupplyRoot)
{
    return std::shared_ptr<BlueZDevice>(new BlueZDevice(std::move(path), std::move(system), std::move(powerSupplyRoot)));
}

BlueZDevice::BlueZDevice(std::string path, std::weak_ptr<BluetoothSystemBlueZ> system, std::filesystem::path powerSupplyRoot)
    : m_path(std::move(path))
    , m_system(std::move(system))
    , m_powerSupplyRoot(std::move(powerSupplyRoot))
{
}

void BlueZDevice::setInterface(const std::string& interface, DBusProperties properties)
{
    MutexLocker lock(m_mutex);
    m_interfaces[interface] = std::move(properties);
}

void BlueZDevice::changeProperties(const std::string& interface, const DBusProperties& changed, const std::vector<std::string>& invalidated)
{
    MutexLocker lock(m_mutex);
    // An interface not seen before gets an entry here, so a change that arrives ahead of
    // setInterface is kept.
    auto& properties = m_interfaces[interface];
    for (const auto& [name, value] : changed)
        properties.insert_or_assign(name, value);
    for (const auto& name : invalidated)
        properties.erase(name);
}

void BlueZDevice::removeInterface(const std::string& interface)
{
    MutexLocker lock(m_mutex);
    m_interfaces.erase(interface);
}

std::optional<DBusValue> BlueZDevice::property(const std::string& interface, const std::string& name) const
{
    MutexLocker lock(m_mutex);
    auto found = m_interfaces.find(interface);
    if (found == m_interfaces.end())
        return std::nullopt;
    auto property = found->second.find(name);
    if (property == found->second.end())
        return std::nullopt;
    return property->second;
}

std::optional<std::string> BlueZDevice::text(const char* name) const
{
    auto value = property(deviceInterface, name);
    // The pointer refers into the local copy `value`, so the string is copied out before that copy
    // goes away.
    const auto* string = value ? value->stringValue() : nullptr;
    return string ? std::optional(*string) : std::nullopt;
}

bool BlueZDevice::flag(const char* name) const
{
    auto value = property(deviceInterface, name);
    return value && value->boolValue().value_or(false);
}

std::optional<std::uint64_t> BlueZDevice::number(const char* name) const
{
    auto value = property(deviceInterface, name);
    // A D-Bus boolean (type 'b') is not accepted as a number.
    return value && value->type() != 'b' ? value->unsignedValue() : std::nullopt;
}

bool BlueZDevice::hasUUID(std::string_view uuid) const
{
    auto value = property(deviceInterface, "UUIDs");
    auto uuids = value ? value->stringsValue() : std::nullopt;
    // Only the listed UUID is lowered in case, so the `uuid` passed in must already be lower case.
    // Texts of different length never match.
    return uuids && std::ranges::any_of(*uuids, [&](const std::string& listed) {
        return std::ranges::equal(listed, uuid, [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    });
}

bool BlueZDevice::isPaired() const
{
    return flag("Paired");
}

bool BlueZDevice::isConnectedAndResolved() const
{
    return flag("Connected") && flag("ServicesResolved");
}

std::optional<std::string> BlueZDevice::busAddress() const
{
    auto address = text("Address");
    if (!address || address->size() != 17)
        return std::nullopt;
    // Indices 2, 5, 8, 11 and 14 must be colons and the other twelve hexadecimal digits. Other
    // code builds a file name and an identifier from this text, so anything else counts as no
    // address.
    for (size_t index = 0; index < address->size(); ++index) {
        const char c = (*address)[index];
        if (index % 3 == 2 ? c != ':' : !std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    return address;
}

std::optional<std::uint8_t> BlueZDevice::batteryPercentage() const
{
    auto value = property(batteryInterface, "Percentage");
    auto percentage = value ? value->unsignedValue() : std::nullopt;
    if (!percentage)
        return std::nullopt;
    // Capped before narrowing: 300 becomes 100, where the cast alone would give 44.
    return static_cast<std::uint8_t>(std::min<std::uint64_t>(*percentage, 100));
}

bool BlueZDevice::isHIDDevice() const
{
    // Any one sign is enough: a listed HID service, the peripheral major class, or an appearance
    // from 0x03C0 to 0x03FF.
    if (hasUUID(hidUUID) || hasUUID(hidOverGATTUUID))
        return true;
    if (auto deviceClass = number("Class"); deviceClass && isPeripheralClass(*deviceClass))
        return true;
    auto appearance = number("Appearance");
    return appearance && *appearance >= firstHIDAppearance && *appearance <= lastHIDAppearance;
}

bool BlueZDevice::isMouse() const
{
    // A peripheral class settles the answer and the appearance is then ignored. 0x2580 has the
    // pointing bit and subtype 0, so it is a mouse; 0x2594 has the same bit but subtype 5, so it
    // is a trackpad instead. Without such a class the appearance decides, and a missing one
    // compares unequal.
    if (auto deviceClass = number("Class"); deviceClass && isPeripheralClass(*deviceClass))
        return (*deviceClass & pointingBit) && subtype(*deviceClass) != digitizerSubtype;
    return number("Appearance") == mouseAppearance;
}

bool BlueZDevice::isTrackpad() const
{
    if (auto deviceClass = number("Class"); deviceClass && isPeripheralClass(*deviceClass))
        return subtype(*deviceClass) == digitizerSubtype;
    return number("Appearance") == digitizerAppearance;
}

bool BlueZDevice::isKeyboard() const
{
    // The keyboard and pointing bits are independent, so a combined device of class 0x25C0 answers
    // true here and in isMouse.
    if (auto deviceClass = number("Class"); deviceClass && isPeripheralClass(*deviceClass))
        return *deviceClass & keyboardBit;
    return number("Appearance") == keyboardAppearance;
}

std::shared_ptr<BlueZHIDDevice> BlueZDevice::hidObject()
{
    if (!isHIDDevice())
        return nullptr;
    // Taken only after isHIDDevice has returned, because that reads properties under the same
    // non-recursive mutex. The new object gets a weak reference to this device, since a shared one
    // would form a cycle with m_hidObject.
    MutexLocker lock(m_mutex);
    if (!m_hidObject)
        m_hidObject = std::make_shared<BlueZHIDDevice>(weak_from_this(), m_powerSupplyRoot);
    return m_hidObject;
}

std::shared_ptr<BlueZPeripheral> BlueZDevice::peripheral()
{
    auto address = busAddress();
    if (!address || !hasUUID(batteryServiceUUID))
        return nullptr;
    // The address and UUID checks lock the mutex themselves, so they come first. They are repeated
    // on each call: a device that stops listing the service gets null here, while
    // existingPeripheral still returns the one made earlier.
    MutexLocker lock(m_mutex);
    if (!m_peripheral)
        m_peripheral = BlueZPeripheral::create(m_system, m_path, *address);
    return m_peripheral;
}

std::shared_ptr<BlueZPeripheral> BlueZDevice::existingPeripheral() const
{
    MutexLocker lock(m_mutex);
    return m_peripheral;
}

std::optional<std::string> BlueZDevice::addressString() const
{
    auto address = busAddress();
    if (!address)
        return std::nullopt;
    std::ranges::transform(*address, address->begin(), [](char c) { return c == ':' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return address;
}

std::optional<std::string> BlueZDevice::name() const
{
    return text("Name");
}

std::optional<std::string> BlueZDevice::nameOrAddress() const
{
    if (auto deviceName = name())
        return deviceName;
    return addressString();
}

std::optional<std::string> BlueZDevice::getDisplayName() const
{
    return text("Alias");
}

bool BlueZDevice::isConnected() const
{
    return flag("Connected");
}

std::uint8_t BlueZDevice::batteryPercentSingle() const
{
    // A result of 0 can mean an empty battery or no reading; batteryPercentage tells the two
    // apart.
    return batteryPercentage().value_or(0);
}

std::any BlueZDevice::valueForKey(std::string_view key) const
{
    if (key != peripheralKey)
        return {};
    // The peripheral is made lazily; the device itself is not changed by it.
    auto peripheral = const_cast<BlueZDevice*>(this)->peripheral();
    if (!peripheral)
        return {};
    // Stored as the base type on purpose: std::any_cast needs the exact type, so readers must ask
    // for std::shared_ptr<Peripheral>.
    return std::shared_ptr<Peripheral>(peripheral);
}

}
