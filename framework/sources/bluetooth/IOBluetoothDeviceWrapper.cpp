/*
 * Presents a classic Bluetooth device, or one part of it, by reading the platform device on each
 * call and choosing values by the stored component. subDevices decides from the current levels
 * which part wrappers to make, and these share the same platform device. Names start at baseName,
 * gain a marker in deviceName and then drive the icon, so a change to naming also changes which
 * picture is found. Identifiers follow the same pattern, with the address as base and a suffix per
 * part.
 */
#include "framework/sources/bluetooth/IOBluetoothDeviceWrapper.h"

#include "framework/catalogue/ProductCentral.h"
#include "framework/support/Localization.h"
#include "platform/graphics/NamedImages.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

namespace ampora {

namespace {

using enum DeviceImageKind;
using Component = IOBluetoothDeviceComponent;

// Matched as whole names with exact case, unlike the substring tests in imageKind: "Magic Mouse"
// is found, "Magic Mouse 2" is not.
constexpr std::array<std::string_view, 13> mouseNames { "M720 Triathlon", "M220 Silent", "M221 Silent", "M330 Silent Plus",
    "M557 Bluetooth Mouse", "MX Master 2S", "MX Anywhere 2S", "M585", "M590 Silent", "MX Master 3", "MX Anywhere 3", "Magic Mouse", "Mouse" };
constexpr std::array<std::string_view, 4> keyboardNames { "Keyboard", "K380", "Magic Keyboard", "MX Keys" };
constexpr std::array<std::string_view, 2> trackpadNames { "Trackpad", "Magic Trackpad" };

template <size_t count>
bool isOneOf(const std::string& name, const std::array<std::string_view, count>& names)
{
    return std::ranges::find(names, name) != names.end();
}

// Picture kinds by part, in the order left, right, single, case.
using KindsByComponent = std::array<DeviceImageKind, 4>;

DeviceImageKind kindFor(Component component, const KindsByComponent& kinds)
{
    // The enumerator's value is the index (left 0, right 1, single 2, case_ 3), so reordering the
    // enum would silently swap pictures.
    return kinds[static_cast<size_t>(component)];
}

std::optional<DeviceImageKind> imageKind(const std::string& name, Component component)
{
    // The longer names must be tested first, since the plain "AirPods" test further down would
    // match them too. This kind has one picture whatever the component.
    if (name.find("AirPods Max") != std::string::npos)
        return airpodsMax;
    if (name.find("AirPods Pro") != std::string::npos)
        return kindFor(component, { airpodsProLeft, airpodsProRight, airpodsPro, airpodsProCase });
    if (name.find("AirPods") != std::string::npos)
        return kindFor(component, { airpodsLeft, airpodsRight, airpods, airpodsCase });
    // The name arrives with its part marker, so these exact matches can succeed only for `single`;
    // "Magic Mouse 🅛" finds nothing.
    if (isOneOf(name, mouseNames))
        return mouse;
    if (isOneOf(name, keyboardNames))
        return keyboard;
    if (isOneOf(name, trackpadNames))
        return trackpad;
    return std::nullopt;
}

std::string_view marker(Component component)
{
    switch (component) {
    case Component::left:
        return "🅛";
    case Component::right:
        return "🅡";
    case Component::case_:
        return "(Case)";
    case Component::single:
        break;
    }
    return "";
}

}

std::shared_ptr<IOBluetoothDeviceWrapper> IOBluetoothDeviceWrapper::create(std::shared_ptr<platform::BluetoothDevice> bluetoothDevice, IOBluetoothDeviceComponent component)
{
    return std::make_shared<IOBluetoothDeviceWrapper>(std::move(bluetoothDevice), component);
}

IOBluetoothDeviceWrapper::IOBluetoothDeviceWrapper(std::shared_ptr<platform::BluetoothDevice> bluetoothDevice, IOBluetoothDeviceComponent component)
    : m_bluetoothDevice(std::move(bluetoothDevice))
    , m_component(component)
{
}

std::string IOBluetoothDeviceWrapper::identifier() const
{
    return originalIdentifier() + std::string(identifierSuffix(m_component));
}

std::string IOBluetoothDeviceWrapper::deviceName() const
{
    if (m_component == Component::single)
        return baseName();
    // The marker is looked up as a localised string, so its text may vary with the language,
    // whereas the identifier's suffix is fixed.
    return baseName() + " " + localized(marker(m_component));
}

std::uint16_t IOBluetoothDeviceWrapper::batteryPercentLevel() const
{
    switch (m_component) {
    case Component::left:
        return m_bluetoothDevice->batteryPercentLeft();
    case Component::right:
        return m_bluetoothDevice->batteryPercentRight();
    case Component::case_:
        return m_bluetoothDevice->batteryPercentCase();
    case Component::single:
        break;
    }
    // Both buds shown as one report the weaker: 80 and 77 give 77. A bud at 0 therefore brings the
    // whole to 0.
    if (m_bluetoothDevice->isMultiBatteryDevice())
        return std::min(m_bluetoothDevice->batteryPercentLeft(), m_bluetoothDevice->batteryPercentRight());
    return m_bluetoothDevice->batteryPercentSingle();
}

std::shared_ptr<const platform::Image> IOBluetoothDeviceWrapper::icon() const
{
    if (auto kind = imageKind(deviceName(), m_component))
        return ProductCentral::shared().deviceImage(*kind);
    return platform::NamedImages::image(platform::NamedImages::bluetoothTemplate);
}

DeviceList IOBluetoothDeviceWrapper::subDevices() const
{
    // shared_from_this needs a wrapper already owned by a shared_ptr; on one built on the stack it
    // throws std::bad_weak_ptr.
    if (!m_bluetoothDevice->isMultiBatteryDevice())
        return { shared_from_this() };
    // From here on only the platform device counts, not m_component: a part wrapper asked for its
    // subDevices gives the full set of parts again, as new objects.
    int left = m_bluetoothDevice->batteryPercentLeft();
    int right = m_bluetoothDevice->batteryPercentRight();
    DeviceList parts;
    // Strictly more than 4: 80 and 75 are split, 80 and 76 are merged into one entry showing 76.
    if (std::abs(left - right) > 4) {
        parts.push_back(create(m_bluetoothDevice, Component::left));
        parts.push_back(create(m_bluetoothDevice, Component::right));
    } else {
        parts.push_back(create(m_bluetoothDevice, Component::single));
    }
    // A case level of 0 is taken as no case reported, so no entry is made for it.
    if (m_bluetoothDevice->batteryPercentCase() != 0)
        parts.push_back(create(m_bluetoothDevice, Component::case_));
    return parts;
}

std::string IOBluetoothDeviceWrapper::originalIdentifier() const
{
    return m_bluetoothDevice->addressString().value_or("");
}

std::string IOBluetoothDeviceWrapper::originalDeviceName() const
{
    return baseName();
}

std::string IOBluetoothDeviceWrapper::displayName() const
{
    // A display name that is present but empty is returned as it is; baseName tests for that.
    if (auto shown = m_bluetoothDevice->getDisplayName())
        return *shown;
    if (auto name = m_bluetoothDevice->name())
        return *name;
    return localized("Bluetooth Device");
}

std::string IOBluetoothDeviceWrapper::baseName() const
{
    // The steps below run only when displayName gives an empty string. A name that is present ends
    // the search even if it is empty. A device with no names at all gets "Bluetooth Device" from
    // displayName; "Unknown device" needs an empty display name and neither of the other two.
    if (auto shown = displayName(); !shown.empty())
        return shown;
    if (auto name = m_bluetoothDevice->name())
        return *name;
    if (auto nameOrAddress = m_bluetoothDevice->nameOrAddress())
        return *nameOrAddress;
    return localized("Unknown device");
}

}
