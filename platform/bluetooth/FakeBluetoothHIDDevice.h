/*
 * Answers questions about an HID object from a struct guarded by a mutex, each getter reading from
 * a fresh copy of it. The battery percentage is the one answer that also depends on another field,
 * the class of the device. Tests change the fields through update while other threads may be
 * reading.
 */
#pragma once

#include "platform/bluetooth/BluetoothHIDDevice.h"

#include <memory>
#include <mutex>

namespace platform {

// An HID object whose answers are plain fields, for tests and the simulated world. Fields may
// change at any time from any thread.
class FakeBluetoothHIDDevice final : public BluetoothHIDDevice {
public:
    struct Fields {
        BluetoothHIDDeviceClass hidDeviceClass = BluetoothHIDDeviceClass::bluetoothHIDDevice;
        std::optional<std::string> name {};
        std::optional<std::string> addressString {};
        bool isCharging = false;
        bool isMouseDevice = false;
        bool isTrackpadDevice = false;
        bool isKeyboardDevice = false;
        // Answered only by the vendor classes.
        std::optional<float> batteryPercent {};
    };

    static std::shared_ptr<FakeBluetoothHIDDevice> create(Fields fields) { return std::make_shared<FakeBluetoothHIDDevice>(std::move(fields)); }
    explicit FakeBluetoothHIDDevice(Fields fields)
        : m_fields(std::move(fields))
    {
    }

    Fields fields() const
    {
        std::lock_guard lock(m_mutex);
        return m_fields;
    }
    // `change` edits the live fields under the lock, so it must not call fields() or a getter of
    // the same object, which would lock the mutex a second time.
    template <typename Change>
    void update(Change change)
    {
        std::lock_guard lock(m_mutex);
        change(m_fields);
    }

    BluetoothHIDDeviceClass hidDeviceClass() const override { return fields().hidDeviceClass; }
    std::optional<std::string> name() const override { return fields().name; }
    std::optional<std::string> addressString() const override { return fields().addressString; }
    bool isCharging() const override { return fields().isCharging; }
    bool isMouseDevice() const override { return fields().isMouseDevice; }
    bool isTrackpadDevice() const override { return fields().isTrackpadDevice; }
    bool isKeyboardDevice() const override { return fields().isKeyboardDevice; }
    // Class and percentage come from one copy, so an update in between cannot pair the old class
    // with the new percentage. A percentage stored for a class that is not a kind of
    // appleBluetoothHIDDevice stays hidden, and shows once the class is changed to one that is.
    std::optional<float> batteryPercent() const override
    {
        auto current = fields();
        // The namespace is spelled out because the base class has a member of the same name, which
        // would be found first and hide the free function.
        if (!platform::isKindOfClass(current.hidDeviceClass, BluetoothHIDDeviceClass::appleBluetoothHIDDevice))
            return std::nullopt;
        return current.batteryPercent;
    }

private:
    mutable std::mutex m_mutex;
    Fields m_fields;
};

}
