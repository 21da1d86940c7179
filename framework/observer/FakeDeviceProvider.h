#pragma once

#include "framework/observer/DeviceProvider.h"

#include <atomic>

namespace ampora {

// A source whose list tests set, counting its starts and stops. `report()` tells the delegate.
class FakeDeviceProvider final : public DeviceProvider {
public:
    void setDevices(DeviceList devices)
    {
        std::lock_guard lock(m_lock);
        m_devices = std::move(devices);
    }
    void report() { notifyDelegate(); }

    DeviceList connectedDevices() const override
    {
        std::lock_guard lock(m_lock);
        return m_devices;
    }
    void start() override { ++startCount; }
    void stop() override { ++stopCount; }

    std::atomic<int> startCount { 0 };
    std::atomic<int> stopCount { 0 };

private:
    mutable std::mutex m_lock;
    DeviceList m_devices;
};

}
