/*
 * Extracts the model and battery state from a nearby device's advertisement fields. The plain
 * readers hold the fields in a local value and give none when the wanted key is absent or of the
 * wrong kind; normalizedModel and batteryInfo build on them. percentLevel turns a battery record's
 * fraction into a whole percentage.
 */
#include "framework/sources/ble/BLEDeviceAdvertisement.h"

#include <cmath>
#include <string_view>
#include <utility>

namespace ampora {

namespace {

// Matched on the exact text and applied once, so a right-hand value must be final: it is not
// looked up again.
constexpr std::pair<std::string_view, std::string_view> modelNormalization[] = {
    { "Device1,8208", "BeatsX2,1" },
    { "Device1,65536", "AirPods1,2" },
    { "Device1,8194", "AirPods1,1" },
    { "AirPods1,3", "AirPods1,2" },
    { "Device1,8207", "AirPods1,2" },
    { "Device1,8206", "AirPodsPro1,1" },
    { "Device1,8195", "PowerBeats3,1" },
    { "Device1,8197", "BeatsX1,1" },
    { "Device1,8198", "BeatsSolo3,1" },
    { "Device1,8199", "BeatsStudio3,1" },
    { "Device1,8201", "BeatsStudio3,2" },
    { "Device1,8202", "AirPodsMax1,1" },
    { "Device1,8203", "PowerbeatsPro1,1" },
    { "Device1,8204", "BeatsSoloPro1,1" },
    { "Device1,8205", "Powerbeats4,1" },
};

}

std::optional<std::string> advertisedModel(const platform::BLEDevice& device)
{
    platform::Value fields = device.advertisementFields();
    const platform::Value* model = fields.find("model");
    // The text lives inside the local fields, so it is returned as a copy.
    if (const std::string* text = model ? model->stringValue() : nullptr)
        return *text;
    return std::nullopt;
}

std::optional<std::string> normalizedModel(const platform::BLEDevice& device)
{
    auto model = advertisedModel(device);
    if (!model)
        return std::nullopt;
    for (const auto& [advertised, normalized] : modelNormalization) {
        if (*model == advertised)
            return std::string(normalized);
    }
    return model;
}

std::optional<std::vector<platform::BatteryInfo>> batteryInfos(const platform::BLEDevice& device)
{
    platform::Value fields = device.advertisementFields();
    const platform::Value* infos = fields.find("batteryInfo");
    if (!infos)
        return std::nullopt;
    return platform::BatteryInfo::listFrom(*infos);
}

std::optional<platform::BatteryInfo> batteryInfo(const platform::BLEDevice& device, SFBLEDeviceComponent component)
{
    auto infos = batteryInfos(device);
    if (!infos)
        return std::nullopt;
    for (const auto& info : *infos) {
        if (info.batteryType == rawValue(component))
            return info;
    }
    return std::nullopt;
}

std::uint16_t percentLevel(const platform::BatteryInfo& info)
{
    // 0.799 gives 79.9, too far from 80 to be rounded, and so ends as 79.
    double percent = info.batteryLevel * 100;
    // Fractions such as 0.29 are stored a hair below the value they stand for.
    if (double nearest = std::round(percent); std::abs(percent - nearest) < 1e-6)
        percent = nearest;
    // Written as a negation so that NaN, which fails both comparisons, also gives 0; converting a
    // value outside this range to 16 bits would be undefined.
    if (!(percent > -1 && percent < 65536))
        return 0;
    return static_cast<std::uint16_t>(std::trunc(percent));
}

}
