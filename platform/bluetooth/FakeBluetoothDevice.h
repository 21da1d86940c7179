/*
 * Answers questions about a classic device from one struct of values guarded by a mutex. A getter
 * copies the whole struct through fields() and picks its member from that copy, so the lock is
 * already released when the caller gets the value. Writers either replace the struct with
 * setFields or edit it in place with update. Two getter calls make two copies and a change may
 * fall between them; take one fields() copy when several values must belong together.
 */
#pragma once

#include "platform/bluetooth/BluetoothDevice.h"
#include "platform/bluetooth/BluetoothHIDDevice.h"
#include "platform/bluetooth/Peripheral.h"

#include <memory>
#include <mutex>

namespace platform {

// A paired classic device whose answers are plain fields, for tests and the simulated world.
// Fields may change at any time from any thread; every member reads them under a lock.
class FakeBluetoothDevice final : public BluetoothDevice {
public:
    struct Fields {
        std::optional<std::string> addressString {};
        std::optional<std::string> name {};
        std::optional<std::string> nameOrAddress {};
        std::optional<std::string> displayName {};
        bool isConnected = false;
        bool isMultiBatteryDevice = false;
        std::uint8_t batteryPercentLeft = 0;
        std::uint8_t batteryPercentRight = 0;
        std::uint8_t batteryPercentCase = 0;
        std::uint8_t batteryPercentSingle = 0;
        // What FakeBluetoothSystem::hidDevice answers for this device.
        std::shared_ptr<BluetoothHIDDevice> hidDevice {};
        // The value of peripheralKey; none leaves the key without a value.
        std::shared_ptr<Peripheral> peripheral {};
    };

    static std::shared_ptr<FakeBluetoothDevice> create(Fields fields) { return std::make_shared<FakeBluetoothDevice>(std::move(fields)); }
    explicit FakeBluetoothDevice(Fields fields)
        : m_fields(std::move(fields))
    {
    }

    Fields fields() const
    {
        std::lock_guard lock(m_mutex);
        return m_fields;
    }
    // Replaces the whole struct, so a member left out of `fields` goes back to its default:
    // passing just a name also makes isConnected false. Use update to change one member and keep
    // the rest.
    void setFields(Fields fields)
    {
        std::lock_guard lock(m_mutex);
        m_fields = std::move(fields);
    }
    // Runs `change` on the live fields with the lock held, so other threads see several edits as
    // one step. `change` must not call this device's getters, fields() or setFields: they lock the
    // same mutex, which is not recursive.
    template <typename Change>
    void update(Change change)
    {
        std::lock_guard lock(m_mutex);
        change(m_fields);
    }

    std::optional<std::string> addressString() const override { return fields().addressString; }
    std::optional<std::string> name() const override { return fields().name; }
    std::optional<std::string> nameOrAddress() const override { return fields().nameOrAddress; }
    std::optional<std::string> getDisplayName() const override { return fields().displayName; }
    bool isConnected() const override { return fields().isConnected; }
    bool isMultiBatteryDevice() const override { return fields().isMultiBatteryDevice; }
    std::uint8_t batteryPercentLeft() const override { return fields().batteryPercentLeft; }
    std::uint8_t batteryPercentRight() const override { return fields().batteryPercentRight; }
    std::uint8_t batteryPercentCase() const override { return fields().batteryPercentCase; }
    std::uint8_t batteryPercentSingle() const override { return fields().batteryPercentSingle; }

    // An unknown key and a missing peripheral both give an empty any. Otherwise the any holds
    // exactly a std::shared_ptr<Peripheral>, and std::any_cast must name that type; asking for a
    // pointer to a derived class fails even if the object is one.
    std::any valueForKey(std::string_view key) const override
    {
        auto peripheral = fields().peripheral;
        if (key != peripheralKey || !peripheral)
            return {};
        return peripheral;
    }

private:
    mutable std::mutex m_mutex;
    Fields m_fields;
};

}
