#pragma once

#include "framework/catalogue/DeviceImageKind.h"
#include "framework/model/Device.h"
#include "platform/sharing/BLEDevice.h"
#include "platform/sharing/ClassicPeer.h"

#include <memory>
#include <string>

namespace ampora {

// A nearby audio device (earbuds and their case, headphones, a speaker): its scanner record and
// the paired classic peer it was matched with. BLEDeviceProvider lists one per device at every
// read; it is never shown itself, because `subDevices()` replaces it by its batteries
// (SFBLEDeviceComponentWrapper) and the merged pair of buds (SFBLEDeviceMultiComponentWrapper).
//
// Wrappers copy nothing: every member reads the record's current advertisement and the peer's
// current address and name, so they may be read from any thread while the scanner updates the
// record. They keep the record and the peer alive.
//
// The identifier is the peer's address in lower case with "-" for ":" ("aa-bb-cc-dd-ee-ff"; the
// peer's identifier in lower case when it has no address), the name the peer's name or the
// localised "BLE Device". Every row of one device shares these as its original identifier and
// name, so the buds and the case share one settings entry. The plain wrapper has no level or
// charging state: reading them ends the process with "implemented in subclasses".
class SFBLEDeviceWrapper : public Device {
public:
    SFBLEDeviceWrapper(std::shared_ptr<platform::BLEDevice> bleDevice, std::shared_ptr<platform::ClassicPeer> peer);

    const std::shared_ptr<platform::BLEDevice>& bleDevice() const { return m_bleDevice; }
    const std::shared_ptr<platform::ClassicPeer>& peer() const { return m_peer; }

    // The rows to show: the merged buds when their charging states agree and their levels differ
    // by at most 4, else the left and then the right bud; then the case; then the single battery.
    // No rows without battery records. Unknown battery types are logged at fault level.
    DeviceList subDevices() const final;
    virtual std::string baseIdentifier() const;
    virtual std::string baseDeviceName() const;

    bool isCharging() const override;
    std::uint16_t batteryPercentLevel() const override;
    std::string identifier() const override;
    std::string deviceName() const override;
    // The picture of imageKind().
    std::shared_ptr<const platform::Image> icon() const override;
    DeviceType type() const final { return DeviceType::bleDevice; }
    std::string originalIdentifier() const final { return baseIdentifier(); }
    std::string originalDeviceName() const final { return baseDeviceName(); }

    // The picture kind from the normalised model and this wrapper's own name: `unknown` without a
    // model; otherwise the first match of the model and name tests (case-sensitive), e.g. a model
    // containing "AirPodsPro" or a name containing "Airpods Pro" gives `airpodsPro`.
    DeviceImageKind imageKind() const;

private:
    const std::shared_ptr<platform::BLEDevice> m_bleDevice;
    const std::shared_ptr<platform::ClassicPeer> m_peer;
};

}
