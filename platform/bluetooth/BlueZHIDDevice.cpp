/*
 * Answers for a HID device by combining two sources: battery files under the power supply root,
 * read afresh on each call, and the BlueZDevice behind it. The device is held weakly; once it is
 * gone, the optional answers are empty and the yes-or-no ones false.
 */
#include "platform/bluetooth/BlueZHIDDevice.h"

#include "platform/bluetooth/BlueZDevice.h"

#include <algorithm>
#include <charconv>
#include <fstream>

namespace platform {

BlueZHIDDevice::BlueZHIDDevice(std::weak_ptr<const BlueZDevice> device, std::filesystem::path powerSupplyRoot)
    : m_device(std::move(device))
    , m_powerSupplyRoot(std::move(powerSupplyRoot))
{
}

std::optional<std::string> BlueZHIDDevice::supplyAttribute(const char* attribute) const
{
    auto device = m_device.lock();
    auto address = device ? device->busAddress() : std::nullopt;
    if (!address)
        return std::nullopt;
    // The directory name uses the lower-case address with its colons kept, for example
    // "hid-00:1a:7d:da:71:13-battery".
    std::ranges::transform(*address, address->begin(), [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    std::ifstream file(m_powerSupplyRoot / ("hid-" + *address + "-battery") / attribute);
    std::string line;
    if (!file || !std::getline(file, line))
        return std::nullopt;
    return line;
}

std::optional<int> BlueZHIDDevice::percentage() const
{
    // The file is preferred; if it is missing, does not start with a number, or gives one outside
    // 0 to 100, the device's own battery level is used.
    if (auto capacity = supplyAttribute("capacity")) {
        int value = 0;
        auto [end, error] = std::from_chars(capacity->data(), capacity->data() + capacity->size(), value);
        if (error == std::errc() && value >= 0 && value <= 100)
            return value;
    }
    auto device = m_device.lock();
    auto battery = device ? device->batteryPercentage() : std::nullopt;
    return battery ? std::optional<int>(*battery) : std::nullopt;
}

BluetoothHIDDeviceClass BlueZHIDDevice::hidDeviceClass() const
{
    // The class depends on whether a level can be read at this moment, so it may change between
    // calls.
    return percentage() ? BluetoothHIDDeviceClass::appleBluetoothHIDDevice : BluetoothHIDDeviceClass::bluetoothHIDDevice;
}

std::optional<std::string> BlueZHIDDevice::name() const
{
    auto device = m_device.lock();
    return device ? device->name() : std::nullopt;
}

std::optional<std::string> BlueZHIDDevice::addressString() const
{
    auto device = m_device.lock();
    return device ? device->addressString() : std::nullopt;
}

bool BlueZHIDDevice::isCharging() const
{
    // A missing status file gives an empty optional, which compares unequal and so means not
    // charging.
    return supplyAttribute("status") == "Charging";
}

bool BlueZHIDDevice::isMouseDevice() const
{
    auto device = m_device.lock();
    return device && device->isMouse();
}

bool BlueZHIDDevice::isTrackpadDevice() const
{
    auto device = m_device.lock();
    return device && device->isTrackpad();
}

bool BlueZHIDDevice::isKeyboardDevice() const
{
    auto device = m_device.lock();
    return device && device->isKeyboard();
}

std::optional<float> BlueZHIDDevice::batteryPercent() const
{
    // For example, 57 gives 0.575, and 100 gives 1.005, so the fraction can slightly exceed 1.
    auto level = percentage();
    if (!level)
        return std::nullopt;
    // Half a point up, so that the reader's truncation of fraction × 100 gives the percentage back.
    return (*level + 0.5f) / 100.0f;
}

}
