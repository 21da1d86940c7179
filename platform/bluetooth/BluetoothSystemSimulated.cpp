/*
 * Plays a scripted timeline of Bluetooth states into a fake Bluetooth system, which answers the
 * public queries. The first state is applied during creation; a player then passes states to the
 * same `apply()` through a queue. Each state is a full description, not a difference: the lists
 * are rebuilt from it, but device, HID and peripheral objects are reused where they can be
 * matched, so pointers held by callers see the new values. Malformed input is logged and then
 * dropped or replaced by a default, so one bad entry does not stop the rest of a step.
 */
#include "platform/bluetooth/BluetoothSystemSimulated.h"

#include "platform/bluetooth/FakeBluetoothDevice.h"
#include "platform/bluetooth/FakeBluetoothHIDDevice.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/log/LogHandle.h"
#include "platform/world/WorldPlayer.h"

#include <cctype>

namespace platform {

namespace {

using Dictionary = Value::Dictionary;

const LogHandle& worldLog()
{
    // Bound at the first call, so the handle is looked up once.
    static const LogHandle& log = LogHandle::named("platform", "Bluetooth");
    return log;
}

// Six pairs of hexadecimal digits joined by "-" or ":", in lower case joined by "-".
std::optional<std::string> canonicalAddress(const std::string& text)
{
    // Six pairs and five separators: 6 * 2 + 5 = 17.
    if (text.size() != 17)
        return std::nullopt;
    std::string address;
    for (size_t index = 0; index < text.size(); ++index) {
        char c = text[index];
        // Indexes 2, 5, 8, 11 and 14 hold the separators. Either kind is accepted at each of them,
        // so "00:1A:7D:DA:71:13" and "00-1a-7d-da-71-13" give the same key.
        if (index % 3 == 2) {
            if (c != '-' && c != ':')
                return std::nullopt;
            address += '-';
        } else {
            // The cast is needed because `isxdigit` and `tolower` are undefined for a negative
            // `char`, which a non-ASCII byte can be.
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return std::nullopt;
            address += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return address;
}

// A missing key is normal and silent; a value of another type is logged. Both give `nullopt`, so
// callers apply one fallback to either case. The readers below follow the same pattern.
std::optional<std::string> text(const Dictionary& entry, std::string_view key)
{
    auto found = entry.find(key);
    if (found == entry.end())
        return std::nullopt;
    if (auto string = found->second.stringValue())
        return *string;
    worldLog().error("Ignoring \"%@\" of a Bluetooth entry of the device world: it is not a text", key);
    return std::nullopt;
}

bool flag(const Dictionary& entry, std::string_view key)
{
    auto found = entry.find(key);
    if (found == entry.end())
        return false;
    // Tests whether the value is a Boolean at all, not whether it is true: a stored false is
    // returned without a log line.
    if (auto boolean = found->second.boolValue())
        return *boolean;
    worldLog().error("Ignoring \"%@\" of a Bluetooth entry of the device world: it is not a Boolean", key);
    return false;
}

std::optional<std::uint8_t> byte(const Dictionary& entry, std::string_view key)
{
    auto found = entry.find(key);
    if (found == entry.end())
        return std::nullopt;
    // The range is checked before the cast, which would otherwise turn 256 into 0.
    if (auto number = found->second.unsignedValue(); number && *number <= 255)
        return static_cast<std::uint8_t>(*number);
    worldLog().error("Ignoring \"%@\" of a Bluetooth entry of the device world: it is not a whole number from 0 to 255", key);
    return std::nullopt;
}

// Here `nullopt` survives into the HID object's charge, whereas callers of `byte()` for the
// classic levels turn it into 0.
std::optional<float> real(const Dictionary& entry, std::string_view key)
{
    auto found = entry.find(key);
    if (found == entry.end())
        return std::nullopt;
    if (auto number = found->second.realValue())
        return static_cast<float>(*number);
    worldLog().error("Ignoring \"%@\" of a Bluetooth entry of the device world: it is not a number", key);
    return std::nullopt;
}

// The result is a borrowed pointer; use it only while `entry` is alive and unchanged.
const Dictionary* dictionary(const Dictionary& entry, std::string_view key)
{
    auto found = entry.find(key);
    if (found == entry.end())
        return nullptr;
    if (auto nested = found->second.dictionaryValue())
        return nested;
    worldLog().error("Ignoring \"%@\" of a Bluetooth entry of the device world: it is not a dictionary", key);
    return nullptr;
}

// A step that does not mention the radio has it powered on, and so does one with an unrecognised
// name. Names must match exactly, including case.
CentralManagerState radioState(const Dictionary& state)
{
    static const std::map<std::string, CentralManagerState, std::less<>> states {
        { "unknown", CentralManagerState::unknown },
        { "resetting", CentralManagerState::resetting },
        { "unsupported", CentralManagerState::unsupported },
        { "unauthorized", CentralManagerState::unauthorized },
        { "poweredOff", CentralManagerState::poweredOff },
        { "poweredOn", CentralManagerState::poweredOn },
    };
    auto name = text(state, "radio");
    if (!name)
        return CentralManagerState::poweredOn;
    if (auto found = states.find(*name); found != states.end())
        return found->second;
    worldLog().error("Ignoring the Bluetooth radio state \"%@\" of the device world: it is none of unknown, resetting, unsupported, unauthorized, poweredOff, poweredOn", *name);
    return CentralManagerState::poweredOn;
}

std::optional<BluetoothHIDDeviceClass> hidDeviceClass(const Dictionary& hid)
{
    // An absent class means the plain one. An unknown name gives `nullopt` instead, which makes
    // `hidObject()` drop the whole HID side.
    auto name = text(hid, "class").value_or("bluetoothHIDDevice");
    if (name == "bluetoothHIDDevice")
        return BluetoothHIDDeviceClass::bluetoothHIDDevice;
    if (name == "appleBluetoothHIDDevice")
        return BluetoothHIDDeviceClass::appleBluetoothHIDDevice;
    if (name == "appleBluetoothHIDDeviceGen2")
        return BluetoothHIDDeviceClass::appleBluetoothHIDDeviceGen2;
    worldLog().error("Ignoring the HID object of a Bluetooth device of the device world: its class \"%@\" is unknown", name);
    return std::nullopt;
}

// Expects the canonical address. The HID and low-energy sides are left unset for `device()` to
// add.
FakeBluetoothDevice::Fields classicFields(const Dictionary& entry, const std::string& address)
{
    FakeBluetoothDevice::Fields fields;
    fields.addressString = address;
    fields.name = text(entry, "name");
    // Falls back to the address when there is no name, while `name` itself stays empty so the two
    // cases can be told apart.
    fields.nameOrAddress = fields.name ? fields.name : address;
    fields.displayName = text(entry, "displayName");
    fields.isConnected = flag(entry, "connected");
    fields.isMultiBatteryDevice = flag(entry, "multiBattery");
    // A missing level becomes 0 and cannot be distinguished from a written 0.
    fields.batteryPercentLeft = byte(entry, "batteryLeft").value_or(0);
    fields.batteryPercentRight = byte(entry, "batteryRight").value_or(0);
    fields.batteryPercentCase = byte(entry, "batteryCase").value_or(0);
    fields.batteryPercentSingle = byte(entry, "battery").value_or(0);
    return fields;
}

// Updates `previous` in place when there is one, so a holder of the HID object sees the new step;
// otherwise it creates an object. Returns null if the class is unknown.
std::shared_ptr<BluetoothHIDDevice> hidObject(const Dictionary& hid, const FakeBluetoothDevice::Fields& device, std::shared_ptr<BluetoothHIDDevice> previous)
{
    auto hidClass = hidDeviceClass(hid);
    if (!hidClass)
        return nullptr;
    // The device's name is inherited only when the HID entry has no "name" key. A "name" of the
    // wrong type leaves the HID object unnamed.
    FakeBluetoothHIDDevice::Fields fields {
        .hidDeviceClass = *hidClass,
        .name = hid.contains("name") ? text(hid, "name") : device.name,
        .addressString = device.addressString,
        .isCharging = flag(hid, "charging"),
        .isMouseDevice = flag(hid, "mouse"),
        .isTrackpadDevice = flag(hid, "trackpad"),
        .isKeyboardDevice = flag(hid, "keyboard"),
        .batteryPercent = real(hid, "batteryPercent"),
    };
    // The cast gives null for a null `previous` too, so both cases go on to create a new object.
    if (auto fake = std::dynamic_pointer_cast<FakeBluetoothHIDDevice>(previous)) {
        fake->update([&](auto& current) { current = fields; });
        return fake;
    }
    return FakeBluetoothHIDDevice::create(std::move(fields));
}

}

std::shared_ptr<BluetoothSystemSimulated> BluetoothSystemSimulated::create(std::vector<WorldStep> timeline)
{
    // Uses `new` because the constructor is not open to `std::make_shared`.
    std::shared_ptr<BluetoothSystemSimulated> system(new BluetoothSystemSimulated);
    // Applied before the player starts, so the returned system already answers from the first
    // step. An empty timeline acts as an empty dictionary: no devices and the radio on. This must
    // also come before the timeline is moved from below.
    system->apply(timeline.empty() ? Value(Dictionary {}) : timeline.front().state);
    system->m_queue = DispatchQueue::create("platform.bluetooth.world");
    // The system owns the player, so a strong capture could keep both alive forever. A state that
    // arrives after the system is gone is ignored.
    system->m_player = WorldPlayer::play(std::move(timeline), system->m_queue, [weakSystem = std::weak_ptr(system)](const Value& state) {
        if (auto system = weakSystem.lock())
            system->apply(state);
    });
    return system;
}

BluetoothSystemSimulated::BluetoothSystemSimulated()
    : m_system(FakeBluetoothSystem::create())
{
}

std::optional<std::vector<std::shared_ptr<BluetoothDevice>>> BluetoothSystemSimulated::pairedDevices() const
{
    return m_system->pairedDevices();
}

std::shared_ptr<BluetoothHIDDevice> BluetoothSystemSimulated::hidDevice(BluetoothHIDDeviceClass hidDeviceClass, const std::shared_ptr<BluetoothDevice>& device) const
{
    return m_system->hidDevice(hidDeviceClass, device);
}

std::shared_ptr<CentralManager> BluetoothSystemSimulated::makeCentralManager(std::weak_ptr<CentralManagerDelegate> delegate, std::shared_ptr<DispatchQueue> queue)
{
    return m_system->makeCentralManager(std::move(delegate), std::move(queue));
}

// A state that is not a dictionary leaves the previous step in force. A missing or malformed
// "devices" is different: it counts as an empty list and removes the devices.
void BluetoothSystemSimulated::apply(const Value& state)
{
    const auto* fields = state.dictionaryValue();
    if (!fields) {
        worldLog().error("Skipping a Bluetooth step of the device world: its state is not a dictionary");
        return;
    }
    // Static so that `entries` has something valid to point to whichever branch is taken.
    static const Value::Array noDevices;
    const Value::Array* entries = &noDevices;
    if (auto found = fields->find("devices"); found != fields->end()) {
        entries = found->second.arrayValue();
        if (!entries) {
            worldLog().error("Ignoring the Bluetooth devices of a step of the device world: \"devices\" is not an array");
            entries = &noDevices;
        }
    }

    // Also covers `device()` and `peripheral()`, which use the maps of known objects without
    // locking and so must be called from here.
    std::lock_guard lock(m_mutex);
    // Built aside because `device()` still looks up the previous step's objects in
    // `m_devicesByAddress`, and uses this map to find duplicates within the step.
    std::map<std::string, std::shared_ptr<FakeBluetoothDevice>> devicesByAddress;
    std::vector<std::shared_ptr<BluetoothDevice>> paired;
    std::vector<std::shared_ptr<FakePeripheral>> peripherals;
    for (const auto& entry : *entries) {
        if (auto device = this->device(entry, devicesByAddress, peripherals))
            paired.push_back(std::move(device));
    }
    // A device that this step leaves out is forgotten here; if a later step brings it back, it
    // gets a new object.
    m_devicesByAddress = std::move(devicesByAddress);
    // Devices and peripherals are in place before the radio state changes, so code that reacts to
    // the new state finds this step's lists.
    m_system->setPairedDevices(std::move(paired));
    m_system->setPeripherals(std::move(peripherals));
    // Set only when it differs, so consecutive steps with the same radio do not repeat the state.
    if (auto radio = radioState(*fields); radio != m_radio) {
        m_radio = radio;
        m_system->setCentralState(radio);
    }
}

std::shared_ptr<FakeBluetoothDevice> BluetoothSystemSimulated::device(const Value& entry, std::map<std::string, std::shared_ptr<FakeBluetoothDevice>>& devicesByAddress, std::vector<std::shared_ptr<FakePeripheral>>& peripherals)
{
    const auto* fields = entry.dictionaryValue();
    // Each stage passes `nullopt` on, so an entry that is not a dictionary, has no address or has
    // a malformed one ends in the same error.
    auto addressText = fields ? text(*fields, "address") : std::nullopt;
    auto address = addressText ? canonicalAddress(*addressText) : std::nullopt;
    if (!address) {
        worldLog().error("Dropping a Bluetooth device of the device world: it is not a dictionary with an \"address\" of six hexadecimal pairs");
        return nullptr;
    }
    // Compared in canonical form, so the same address in another case or with other separators is
    // a duplicate. The first entry wins, and the check comes before anything is modified, so the
    // second cannot overwrite its object.
    if (devicesByAddress.contains(*address)) {
        worldLog().error("Dropping a Bluetooth device of the device world: its address %@ appears twice", *address);
        return nullptr;
    }

    auto existing = m_devicesByAddress.find(*address);
    auto previous = existing != m_devicesByAddress.end() ? existing->second : nullptr;
    auto newFields = classicFields(*fields, *address);
    // Without a "hid" entry the HID side stays null, and the old HID object is not carried over to
    // later steps.
    if (auto hid = dictionary(*fields, "hid"))
        newFields.hidDevice = hidObject(*hid, newFields, previous ? previous->fields().hidDevice : nullptr);
    if (auto lowEnergy = dictionary(*fields, "lowEnergy")) {
        if (auto peripheral = this->peripheral(*lowEnergy)) {
            // Copied here before the move below: the device and the list of peripherals share one
            // object.
            newFields.peripheral = peripheral;
            peripherals.push_back(std::move(peripheral));
        }
    }

    auto device = previous ? previous : FakeBluetoothDevice::create({});
    // All fields are replaced in one call, after both sides are ready, so a reused device does not
    // keep values from the step before.
    device->setFields(std::move(newFields));
    devicesByAddress.emplace(*address, device);
    return device;
}

std::shared_ptr<FakePeripheral> BluetoothSystemSimulated::peripheral(const Dictionary& lowEnergy)
{
    auto identifierText = text(lowEnergy, "identifier");
    auto identifier = identifierText ? BluetoothUUID::fromString(*identifierText) : std::nullopt;
    if (!identifier) {
        worldLog().error("Ignoring the low-energy side of a Bluetooth device of the device world: it has no valid \"identifier\"");
        return nullptr;
    }
    // A new identifier first gets a null slot, which the reference then fills. `apply()` does not
    // clear this map, so a peripheral that leaves and returns is the same object, unlike a device.
    auto& peripheral = m_peripheralsByIdentifier[*identifier];
    if (!peripheral)
        peripheral = FakePeripheral::create(*identifier);
    // Cleared first, or a battery level offered by an earlier step would remain when this one has
    // none.
    peripheral->removeOfferedServices();
    if (auto level = byte(lowEnergy, "batteryLevel")) {
        // The standard Battery Service and Battery Level identifiers. The value is a single byte,
        // so a level of 64 is offered as { 64 }.
        static const auto batteryService = *BluetoothUUID::fromString("180F");
        static const auto batteryLevel = *BluetoothUUID::fromString("2A19");
        peripheral->setOfferedValue(batteryService, batteryLevel, { *level });
    }
    return peripheral;
}

}
