#pragma once

#include "framework/sources/ble/SFBLEDeviceComponent.h"
#include "framework/sources/ble/SFBLEDeviceWrapper.h"

namespace ampora {

// One battery of a nearby audio device, made by SFBLEDeviceWrapper::subDevices(). Reads the
// first battery record of its component's type at every call (level 0 and not charging when the
// advertisement no longer has one). Identifier: the device's with "-(case)", "-(left)",
// "-(right)" or "-(unique)"; name: the device's, a space and the localised "(Case)", "🅛" or "🅡"
// (a single battery adds nothing). The picture of the device's kind, except that AirPods and
// AirPods Pro show the picture of the bud or case (and none for a single battery).
// Thread-safe like its base.
class SFBLEDeviceComponentWrapper final : public SFBLEDeviceWrapper {
public:
    SFBLEDeviceComponentWrapper(std::shared_ptr<platform::BLEDevice> bleDevice, std::shared_ptr<platform::ClassicPeer> peer,
        SFBLEDeviceComponent component);

    SFBLEDeviceComponent component() const { return m_component; }

    bool isCharging() const override;
    std::uint16_t batteryPercentLevel() const override;
    std::string identifier() const override;
    std::string deviceName() const override;
    std::shared_ptr<const platform::Image> icon() const override;

private:
    const SFBLEDeviceComponent m_component;
};

}
