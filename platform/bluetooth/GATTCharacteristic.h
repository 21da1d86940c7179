#pragma once

#include "platform/bluetooth/BluetoothUUID.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

// A characteristic of a peripheral's service, as discovered (Peripheral::discoverCharacteristics).
// Its value is the last one read; backends set it before they report the read.
//
// Thread-safe.
class GATTCharacteristic {
public:
    using Data = std::vector<std::uint8_t>;

    explicit GATTCharacteristic(BluetoothUUID uuid)
        : m_uuid(uuid)
    {
    }

    const BluetoothUUID& uuid() const { return m_uuid; }

    // Nothing before the first read.
    std::optional<Data> value() const
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }
    void setValue(std::optional<Data> value)
    {
        std::lock_guard lock(m_mutex);
        m_value = std::move(value);
    }

private:
    const BluetoothUUID m_uuid;
    mutable std::mutex m_mutex;
    std::optional<Data> m_value;
};

}
