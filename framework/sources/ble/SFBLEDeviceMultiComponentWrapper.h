#pragma once

#include "framework/sources/ble/SFBLEDeviceComponentWrapper.h"

namespace ampora {

// The left and right buds of a nearby audio device shown as one row, made by
// SFBLEDeviceWrapper::subDevices() when their states are close. Identifier, names and picture
// are the device's; the level is the lower of the two buds' and it charges when either does,
// both read afresh at every call. Thread-safe like its base.
class SFBLEDeviceMultiComponentWrapper final : public SFBLEDeviceWrapper {
public:
    SFBLEDeviceMultiComponentWrapper(std::shared_ptr<platform::BLEDevice> bleDevice, std::shared_ptr<platform::ClassicPeer> peer,
        std::shared_ptr<const SFBLEDeviceComponentWrapper> left, std::shared_ptr<const SFBLEDeviceComponentWrapper> right);

    const std::shared_ptr<const SFBLEDeviceComponentWrapper>& left() const { return m_left; }
    const std::shared_ptr<const SFBLEDeviceComponentWrapper>& right() const { return m_right; }

    bool isCharging() const override;
    std::uint16_t batteryPercentLevel() const override;

private:
    const std::shared_ptr<const SFBLEDeviceComponentWrapper> m_left;
    const std::shared_ptr<const SFBLEDeviceComponentWrapper> m_right;
};

}
