/*
 * Holds one classic device with its low-energy findings and answers level and parts from both. The
 * accessors copy a field under the mutex and release it at once, so a caller's copy stays alive
 * when the provider swaps the field.
 */
#include "framework/sources/bluetooth/BluetoothCachedDevice.h"

namespace ampora {

std::shared_ptr<BluetoothCachedDevice> BluetoothCachedDevice::create(std::shared_ptr<const IOBluetoothDeviceWrapper> device)
{
    return std::make_shared<BluetoothCachedDevice>(std::move(device));
}

BluetoothCachedDevice::BluetoothCachedDevice(std::shared_ptr<const IOBluetoothDeviceWrapper> device)
    : m_device(std::move(device))
{
}

std::shared_ptr<const IOBluetoothDeviceWrapper> BluetoothCachedDevice::device() const
{
    std::lock_guard lock(m_mutex);
    return m_device;
}

void BluetoothCachedDevice::setDevice(std::shared_ptr<const IOBluetoothDeviceWrapper> device)
{
    std::lock_guard lock(m_mutex);
    m_device = std::move(device);
}

std::shared_ptr<platform::Peripheral> BluetoothCachedDevice::peripheral() const
{
    std::lock_guard lock(m_mutex);
    return m_peripheral;
}

void BluetoothCachedDevice::setPeripheral(std::shared_ptr<platform::Peripheral> peripheral)
{
    std::lock_guard lock(m_mutex);
    m_peripheral = std::move(peripheral);
}

std::shared_ptr<platform::GATTCharacteristic> BluetoothCachedDevice::characteristic() const
{
    std::lock_guard lock(m_mutex);
    return m_characteristic;
}

void BluetoothCachedDevice::setCharacteristic(std::shared_ptr<platform::GATTCharacteristic> characteristic)
{
    std::lock_guard lock(m_mutex);
    m_characteristic = std::move(characteristic);
}

std::optional<std::uint16_t> BluetoothCachedDevice::batteryPercentage() const
{
    std::lock_guard lock(m_mutex);
    return m_batteryPercentage;
}

void BluetoothCachedDevice::setBatteryPercentage(std::optional<std::uint16_t> batteryPercentage)
{
    std::lock_guard lock(m_mutex);
    m_batteryPercentage = batteryPercentage;
}

std::uint16_t BluetoothCachedDevice::batteryPercentLevel() const
{
    // The mutex is not recursive, so it must not be held here: both getters lock it themselves.
    // With a classic level of 0 and a stored byte of 87 the result is 87.
    if (auto classic = device()->batteryPercentLevel(); classic != 0)
        return classic;
    return batteryPercentage().value_or(0);
}

DeviceList BluetoothCachedDevice::subDevices() const
{
    // One copy serves both questions below, even if `setDevice` runs in between.
    auto classic = device();
    auto parts = classic->subDevices();
    // Returning this object keeps the low-energy fallback in play. It must already be owned by a
    // shared pointer, as `create` ensures.
    if (parts.size() == 1 && parts.front()->identifier() == classic->identifier())
        return { shared_from_this() };
    return parts;
}

}
