/*
 * Names the picture kinds and picks one for a reported product type. The type is first looked up
 * as a catalogued product; the family then comes from the text of its model identifier and the
 * variant from the product sets. Whatever matches no step ends as unknown.
 */
#include "framework/catalogue/DeviceImageKind.h"

#include "framework/catalogue/Product.h"

#include <array>

namespace ampora {

namespace {

// Indexed by enum value, so the order must be that of DeviceImageKind; a swapped pair would still
// compile and give wrong names.
constexpr std::array<std::string_view, 32> names {
    "iPhoneGeneric",
    "iPhoneFaceID",
    "iPadAir",
    "iPadMini",
    "iPadFaceID",
    "appleWatch",
    "appleTV",
    "iPodTouch",
    "airpods",
    "airpodsLeft",
    "airpodsRight",
    "airpodsCase",
    "airpodsPro",
    "airpodsMax",
    "airpodsProLeft",
    "airpodsProRight",
    "airpodsProCase",
    "powerbeats",
    "powerbeatsPro",
    "powerbeatsProCase",
    "beatsSolo",
    "beatsStudio",
    "beatsX",
    "beats",
    "beatsPill",
    "beatsFlex",
    "mouse",
    "trackpad",
    "keyboard",
    "macbook",
    "imac",
    "unknown",
};

// Casts each index to a kind, which works while the enumerators run from 0 without gaps.
constexpr std::array<DeviceImageKind, 32> declarationOrder = [] {
    std::array<DeviceImageKind, 32> kinds {};
    for (std::size_t index = 0; index < kinds.size(); ++index)
        kinds[index] = DeviceImageKind(index);
    return kinds;
}();

} // namespace

std::string_view rawValue(DeviceImageKind kind)
{
    return names[std::size_t(kind)];
}

template<>
std::span<const DeviceImageKind> allCases<DeviceImageKind>()
{
    return declarationOrder;
}

DeviceImageKind deviceImageKind(std::string_view productType)
{
    auto product = fromRawValue<Product>(productType);
    if (!product)
        return DeviceImageKind::unknown;
    std::string_view modelIdentifier = rawValue(*product);
    bool hasFaceID = faceIDProducts().contains(*product);
    if (modelIdentifier.starts_with("iPhone"))
        return hasFaceID ? DeviceImageKind::iPhoneFaceID : DeviceImageKind::iPhoneGeneric;
    if (modelIdentifier.starts_with("iPad")) {
        // Asked before the mini set because iPad14,1 is in both and must come out as iPadFaceID.
        if (hasFaceID)
            return DeviceImageKind::iPadFaceID;
        return iPadMiniProducts().contains(*product) ? DeviceImageKind::iPadMini : DeviceImageKind::iPadAir;
    }
    if (modelIdentifier.starts_with("iPod"))
        return DeviceImageKind::iPodTouch;
    if (modelIdentifier.find("Watch") != std::string_view::npos)
        return DeviceImageKind::appleWatch;
    return DeviceImageKind::unknown;
}

} // namespace ampora
