#pragma once

#include "platform/bluetooth/BluetoothUUID.h"
#include "platform/bluetooth/GATTCharacteristic.h"

#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// A service of a peripheral, as discovered (Peripheral::discoverServices). Its characteristics
// are those discovered so far; backends set them before they report the discovery.
//
// Thread-safe.
class GATTService {
public:
    explicit GATTService(BluetoothUUID uuid)
        : m_uuid(uuid)
    {
    }

    const BluetoothUUID& uuid() const { return m_uuid; }

    std::vector<std::shared_ptr<GATTCharacteristic>> characteristics() const
    {
        std::lock_guard lock(m_mutex);
        return m_characteristics;
    }
    void setCharacteristics(std::vector<std::shared_ptr<GATTCharacteristic>> characteristics)
    {
        std::lock_guard lock(m_mutex);
        m_characteristics = std::move(characteristics);
    }

private:
    const BluetoothUUID m_uuid;
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<GATTCharacteristic>> m_characteristics;
};

}
