#pragma once

#include "framework/catalogue/AllCases.h"

#include <cstdint>
#include <string_view>

namespace ampora {

// The kinds of device picture. The raw value is the case name; it also keys the picture cache.
enum class DeviceImageKind : std::uint8_t {
    iPhoneGeneric,
    iPhoneFaceID,
    iPadAir,
    iPadMini,
    iPadFaceID,
    appleWatch,
    appleTV,
    iPodTouch,
    airpods,
    airpodsLeft,
    airpodsRight,
    airpodsCase,
    airpodsPro,
    airpodsMax,
    airpodsProLeft,
    airpodsProRight,
    airpodsProCase,
    powerbeats,
    powerbeatsPro,
    powerbeatsProCase,
    beatsSolo,
    beatsStudio,
    beatsX,
    beats,
    beatsPill,
    beatsFlex,
    mouse,
    trackpad,
    keyboard,
    macbook,
    imac,
    unknown,
};

std::string_view rawValue(DeviceImageKind kind);
// All 32 kinds in declaration order.
template<>
std::span<const DeviceImageKind> allCases<DeviceImageKind>();

// The picture kind of a product type reported by a mobile device: the family of a known
// product (Face-ID phones and tablets, the mini tablets), `unknown` for anything else,
// including model identifiers of a family's prefix that the catalogue does not list.
DeviceImageKind deviceImageKind(std::string_view productType);

} // namespace ampora
