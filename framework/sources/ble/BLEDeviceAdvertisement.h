#pragma once

#include "framework/sources/ble/SFBLEDeviceComponent.h"
#include "platform/sharing/BLEDevice.h"
#include "platform/sharing/BatteryInfo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ampora {

// What the nearby-device wrappers read from a scanner record's current advertisement fields.
// Each call reads the record afresh; any thread.

// The text under "model"; none when absent or not text.
std::optional<std::string> advertisedModel(const platform::BLEDevice& device);
// The advertised model with advertised device codes mapped to model identifiers
// ("Device1,8206" is "AirPodsPro1,1"); other texts unchanged; none without a model.
std::optional<std::string> normalizedModel(const platform::BLEDevice& device);
// The battery records under "batteryInfo"; none when absent or not a list of battery records.
std::optional<std::vector<platform::BatteryInfo>> batteryInfos(const platform::BLEDevice& device);
// The first battery record of the component's type; none when there is none.
std::optional<platform::BatteryInfo> batteryInfo(const platform::BLEDevice& device, SFBLEDeviceComponent component);

// The record's charge in whole percent: the fraction × 100 with the fraction dropped, not
// capped at 100. A product within a millionth of a whole number counts as that number, so that
// 0.29 is 29 and not 28. 0 when the product is not a number in (−1, 65536).
std::uint16_t percentLevel(const platform::BatteryInfo& info);

}
