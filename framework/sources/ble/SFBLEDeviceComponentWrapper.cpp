/*
 * Narrows a nearby device to one of its batteries. The base supplies the record, the peer, the
 * base identifier and name and the picture kind; the stored component selects the battery record
 * to read, the suffix, the label and the part picture.
 */
#include "framework/sources/ble/SFBLEDeviceComponentWrapper.h"

#include "framework/catalogue/ProductCentral.h"
#include "framework/sources/ble/BLEDeviceAdvertisement.h"
#include "framework/support/Localization.h"

namespace ampora {

namespace {

// The suffix keeps the rows of one device apart, since they share an address: "aa-aa-aa-aa-aa-aa"
// gives "aa-aa-aa-aa-aa-aa-(left)" for the left bud.
std::string_view suffix(SFBLEDeviceComponent component)
{
    switch (component) {
    case SFBLEDeviceComponent::case_:
        return "-(case)";
    case SFBLEDeviceComponent::left:
        return "-(left)";
    case SFBLEDeviceComponent::right:
        return "-(right)";
    case SFBLEDeviceComponent::unique:
        return "-(unique)";
    }
    return {};
}

// The localisation key of the component's label; none for a single battery.
std::optional<std::string_view> labelKey(SFBLEDeviceComponent component)
{
    switch (component) {
    case SFBLEDeviceComponent::case_:
        return "(Case)";
    case SFBLEDeviceComponent::left:
        return "\U0001F15B";
    case SFBLEDeviceComponent::right:
        return "\U0001F161";
    case SFBLEDeviceComponent::unique:
        return std::nullopt;
    }
    return std::nullopt;
}

// The bud and case pictures of the kinds that have them; none for a single battery.
std::optional<DeviceImageKind> componentKind(DeviceImageKind kind, SFBLEDeviceComponent component)
{
    using enum DeviceImageKind;
    // Any kind other than `airpodsPro` gets the plain AirPods parts, so callers must sort out
    // kinds without part pictures first, as `icon()` does.
    const bool isPro = kind == airpodsPro;
    switch (component) {
    case SFBLEDeviceComponent::case_:
        return isPro ? airpodsProCase : airpodsCase;
    case SFBLEDeviceComponent::left:
        return isPro ? airpodsProLeft : airpodsLeft;
    case SFBLEDeviceComponent::right:
        return isPro ? airpodsProRight : airpodsRight;
    case SFBLEDeviceComponent::unique:
        return std::nullopt;
    }
    return std::nullopt;
}

}

SFBLEDeviceComponentWrapper::SFBLEDeviceComponentWrapper(std::shared_ptr<platform::BLEDevice> bleDevice,
    std::shared_ptr<platform::ClassicPeer> peer, SFBLEDeviceComponent component)
    : SFBLEDeviceWrapper(std::move(bleDevice), std::move(peer))
    , m_component(component)
{
}

bool SFBLEDeviceComponentWrapper::isCharging() const
{
    auto info = batteryInfo(*bleDevice(), m_component);
    // State 2 counts as charging here and in `budsAreClose()`; the two must agree, or buds would
    // be merged by another rule than the one shown.
    return info && info->batteryState == 2;
}

std::uint16_t SFBLEDeviceComponentWrapper::batteryPercentLevel() const
{
    auto info = batteryInfo(*bleDevice(), m_component);
    return info ? percentLevel(*info) : 0;
}

std::string SFBLEDeviceComponentWrapper::identifier() const
{
    return baseIdentifier() + std::string(suffix(m_component));
}

std::string SFBLEDeviceComponentWrapper::deviceName() const
{
    auto key = labelKey(m_component);
    if (!key)
        return baseDeviceName();
    return baseDeviceName() + " " + localized(*key);
}

std::shared_ptr<const platform::Image> SFBLEDeviceComponentWrapper::icon() const
{
    // `imageKind()` calls the virtual `deviceName()`, so its name tests see the name with the
    // component's label; they search for a part of the name and still match.
    DeviceImageKind kind = imageKind();
    if (kind != DeviceImageKind::airpods && kind != DeviceImageKind::airpodsPro)
        return ProductCentral::shared().deviceImage(kind);
    auto partKind = componentKind(kind, m_component);
    return partKind ? ProductCentral::shared().deviceImage(*partKind) : nullptr;
}

}
