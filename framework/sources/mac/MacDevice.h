#pragma once

#include "framework/catalogue/DeviceImageKind.h"
#include "framework/model/Device.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <string_view>

namespace ampora {

// The computer's own power source as a device: one power-source description dictionary (keys of
// platform/iokit/PowerSourceKeys.h), kept unchanged, from which every member is computed on each
// call; a member whose key is absent or of another kind falls back to a fixed value. Immutable,
// so any thread may read it. MacDeviceProvider makes one per power source; the menu bar also
// reads the members that Device does not have.
class MacDevice final : public Device {
public:
    enum class PowerSourceType { battery, acPower, unknown };

    // Any dictionary, even an empty one, is accepted.
    explicit MacDevice(platform::Value iopsPowerSourceDescription);

    const platform::Value& iopsDescription() const { return m_iopsDescription; }

    // "Hardware Serial Number", else "<mac identifier>".
    std::string identifier() const override;
    // The host's name for people, else "This Mac" localised.
    std::string deviceName() const override;
    // "Current Capacity" in percent of "Max Capacity", truncated; the current capacity unscaled
    // when the maximum is zero or negative; 0 without both. Levels above 100 are kept; a
    // percentage below 0 gives 0, one above 65535 gives 65535.
    std::uint16_t batteryPercentLevel() const override;
    // "Is Charging", and true whenever fully charged.
    bool isCharging() const override;
    // "Is Charged", else false.
    bool isFullyCharged() const;
    // Minutes; -1 without an estimate.
    std::intptr_t timeToEmptyInMinutes() const;
    std::intptr_t timeToFullyChargedInMinutes() const;
    // "Power Source State": "Battery Power" or "AC Power"; anything else is unknown.
    PowerSourceType powerSourceType() const;
    // The battery glyph of the level (the bolt when charging on AC power, the plug when not), the
    // level-0 glyph when the type is unknown. Always a template image.
    std::shared_ptr<platform::Image> batteryIcon() const;

    // The picture of the computer's model ("hw.model", read once per process).
    std::shared_ptr<const platform::Image> icon() const override;
    DeviceType type() const override { return DeviceType::mac; }

    // The picture kind of a model identifier: a laptop (its lower-cased name holds "book") or a
    // desktop.
    static DeviceImageKind imageKind(std::string_view model);

private:
    const platform::Value m_iopsDescription;
};

}
