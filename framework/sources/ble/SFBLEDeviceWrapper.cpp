/*
 * Presents a nearby record and its classic peer as a device, and splits it into battery rows.
 * `subDevices()` reads the advertised battery list, makes one component wrapper per known type and
 * merges the two buds when their states are close. Identifier and name come from the peer, while
 * the picture is chosen from the advertised model and the name through an ordered table. Battery
 * questions are answered only by the derived classes; a plain wrapper aborts on them.
 */
#include "framework/sources/ble/SFBLEDeviceWrapper.h"

#include "framework/catalogue/ProductCentral.h"
#include "framework/sources/ble/BLEDeviceAdvertisement.h"
#include "framework/sources/ble/SFBLEDeviceMultiComponentWrapper.h"
#include "framework/support/Localization.h"
#include "framework/support/Log.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace ampora {

namespace {

// Ends the program, so code that holds a plain wrapper must ask its `subDevices()` for levels and
// charging.
[[noreturn]] void implementedInSubclasses()
{
    std::fputs("implemented in subclasses\n", stderr);
    std::abort();
}

// "AA:BB:CC:DD:EE:FF" becomes "aa-bb-cc-dd-ee-ff". A peer without an address uses its identifier,
// put through the same conversion.
std::string addressForm(const platform::ClassicPeer& peer)
{
    std::string address = peer.addressString();
    if (address.empty())
        address = peer.identifier();
    // The character is taken as unsigned because `std::tolower` is undefined for negative values
    // other than EOF.
    std::transform(address.begin(), address.end(), address.begin(), [](unsigned char character) {
        return character == ':' ? '-' : static_cast<char>(std::tolower(character));
    });
    return address;
}

struct KindTest {
    enum class Subject { modelContains, nameContains, modelEquals } subject;
    std::string_view text;
    DeviceImageKind kind;
};

// The first matching row wins, so longer texts must stay ahead of the shorter ones they contain:
// "PowerBeatsPro" before "PowerBeats", "BeatsX2,1" before "BeatsX". Name rows also beat later
// model rows: model "B0516" with the name "Beats Flex" gives `beatsFlex`, not `powerbeats`.
constexpr KindTest kindTests[] = {
    { KindTest::Subject::modelContains, "AirPodsPro", DeviceImageKind::airpodsPro },
    { KindTest::Subject::nameContains, "Airpods Pro", DeviceImageKind::airpodsPro },
    { KindTest::Subject::modelContains, "AirpodsMax", DeviceImageKind::airpodsMax },
    { KindTest::Subject::nameContains, "Airpods Max", DeviceImageKind::airpodsMax },
    { KindTest::Subject::modelContains, "AirPods", DeviceImageKind::airpods },
    { KindTest::Subject::nameContains, "Airpods", DeviceImageKind::airpods },
    { KindTest::Subject::modelContains, "PowerBeatsPro", DeviceImageKind::powerbeatsPro },
    { KindTest::Subject::nameContains, "PowerBeats Pro", DeviceImageKind::powerbeatsPro },
    { KindTest::Subject::modelContains, "BeatsX2,1", DeviceImageKind::beatsFlex },
    { KindTest::Subject::nameContains, "Beats Flex", DeviceImageKind::beatsFlex },
    { KindTest::Subject::modelContains, "BeatsX", DeviceImageKind::beatsX },
    { KindTest::Subject::nameContains, "BeatsX", DeviceImageKind::beatsX },
    { KindTest::Subject::modelContains, "PowerBeats", DeviceImageKind::powerbeats },
    { KindTest::Subject::nameContains, "PowerBeats", DeviceImageKind::powerbeats },
    { KindTest::Subject::modelContains, "BeatsSolo", DeviceImageKind::beatsSolo },
    { KindTest::Subject::nameContains, "Beats Solo", DeviceImageKind::beatsSolo },
    { KindTest::Subject::modelContains, "BeatsStudio", DeviceImageKind::beatsStudio },
    { KindTest::Subject::nameContains, "Beats Studio", DeviceImageKind::beatsStudio },
    { KindTest::Subject::modelEquals, "B0516", DeviceImageKind::powerbeats },
    { KindTest::Subject::modelEquals, "A1747", DeviceImageKind::powerbeats },
    { KindTest::Subject::modelEquals, "A1746", DeviceImageKind::powerbeats },
    { KindTest::Subject::modelEquals, "B0518", DeviceImageKind::beatsSolo },
    { KindTest::Subject::modelEquals, "B0534", DeviceImageKind::beatsSolo },
    { KindTest::Subject::modelEquals, "A1796", DeviceImageKind::beatsSolo },
    // Two non-breaking hyphens (U+2011), as the model is advertised.
    { KindTest::Subject::modelEquals, "810\xE2\x80\x91"
                                      "00012\xE2\x80\x91"
                                      "00",
        DeviceImageKind::beatsSolo },
    { KindTest::Subject::modelEquals, "B0500", DeviceImageKind::beatsStudio },
    { KindTest::Subject::modelEquals, "B0501", DeviceImageKind::beatsStudio },
    { KindTest::Subject::modelEquals, "A1914", DeviceImageKind::beatsStudio },
    { KindTest::Subject::modelEquals, "A1763", DeviceImageKind::beatsX },
    { KindTest::Subject::modelEquals, "B0513", DeviceImageKind::beatsPill },
    { KindTest::Subject::modelEquals, "A1680", DeviceImageKind::beatsPill },
    { KindTest::Subject::modelEquals, "A1750", DeviceImageKind::beatsFlex },
};

// Upper and lower case must agree in all three tests.
bool matches(const KindTest& test, const std::string& model, const std::string& name)
{
    switch (test.subject) {
    case KindTest::Subject::modelContains:
        return model.find(test.text) != std::string::npos;
    case KindTest::Subject::nameContains:
        return name.find(test.text) != std::string::npos;
    case KindTest::Subject::modelEquals:
        return model == test.text;
    }
    return false;
}

// When a type occurs twice, the first record counts.
std::optional<platform::BatteryInfo> firstOfType(const std::vector<platform::BatteryInfo>& infos, SFBLEDeviceComponent component)
{
    auto info = std::find_if(infos.begin(), infos.end(), [&](const auto& info) { return info.batteryType == rawValue(component); });
    return info == infos.end() ? std::nullopt : std::optional(*info);
}

// Both buds charge or neither does, and their whole levels differ by at most 4.
bool budsAreClose(const std::vector<platform::BatteryInfo>& infos)
{
    // Both results are used unchecked, so the caller must make sure that the list has a left and a
    // right record.
    auto left = firstOfType(infos, SFBLEDeviceComponent::left);
    auto right = firstOfType(infos, SFBLEDeviceComponent::right);
    bool sameCharging = (left->batteryState == 2) == (right->batteryState == 2);
    // Levels of 80 and 78 differ by 2 and pass; 80 and 75 differ by 5 and keep the buds apart.
    int difference = std::abs(int(percentLevel(*left)) - int(percentLevel(*right)));
    return sameCharging && difference <= 4;
}

}

// Both pointers are used without a check later on, so neither may be null.
SFBLEDeviceWrapper::SFBLEDeviceWrapper(std::shared_ptr<platform::BLEDevice> bleDevice, std::shared_ptr<platform::ClassicPeer> peer)
    : m_bleDevice(std::move(bleDevice))
    , m_peer(std::move(peer))
{
}

DeviceList SFBLEDeviceWrapper::subDevices() const
{
    // The fields stay in a local because `infosValue` points into them and is still needed for the
    // log message below.
    platform::Value fields = m_bleDevice->advertisementFields();
    const platform::Value* infosValue = fields.find("batteryInfo");
    auto infos = infosValue ? platform::BatteryInfo::listFrom(*infosValue) : std::nullopt;
    // A missing or unreadable battery list gives no rows.
    if (!infos)
        return {};

    std::map<SFBLEDeviceComponent, std::shared_ptr<const SFBLEDeviceComponentWrapper>> components;
    for (const auto& info : *infos) {
        auto component = fromRawValue<SFBLEDeviceComponent>(info.batteryType);
        if (!component) {
            // Only the record of unknown type is skipped; the others still become rows.
            Log::frameworkLog().fault("unknown battery type %d (batteries info: %@)", info.batteryType, *infosValue);
            continue;
        }
        // A repeated type replaces the wrapper by an equal one, so each type gives at most one
        // row.
        components[*component] = std::make_shared<SFBLEDeviceComponentWrapper>(m_bleDevice, m_peer, *component);
    }
    auto component = [&](SFBLEDeviceComponent which) {
        auto found = components.find(which);
        return found == components.end() ? nullptr : found->second;
    };

    DeviceList rows;
    auto left = component(SFBLEDeviceComponent::left);
    auto right = component(SFBLEDeviceComponent::right);
    // The test for both buds must come first, because `budsAreClose()` relies on both records
    // being present.
    if (left && right && budsAreClose(*infos)) {
        rows.push_back(std::make_shared<SFBLEDeviceMultiComponentWrapper>(m_bleDevice, m_peer, left, right));
    } else {
        // Buds that differ too much, or a bud on its own, get separate rows, left before right.
        if (left)
            rows.push_back(left);
        if (right)
            rows.push_back(right);
    }
    // The case and the single battery follow the buds whatever their order in the advertisement:
    // types 2, 3, 1 with close buds give the merged row, then the case.
    if (auto batteryCase = component(SFBLEDeviceComponent::case_))
        rows.push_back(batteryCase);
    if (auto unique = component(SFBLEDeviceComponent::unique))
        rows.push_back(unique);
    return rows;
}

std::string SFBLEDeviceWrapper::baseIdentifier() const
{
    return addressForm(*m_peer);
}

std::string SFBLEDeviceWrapper::baseDeviceName() const
{
    if (auto name = m_peer->name())
        return *name;
    return localized("BLE Device");
}

bool SFBLEDeviceWrapper::isCharging() const
{
    implementedInSubclasses();
}

std::uint16_t SFBLEDeviceWrapper::batteryPercentLevel() const
{
    implementedInSubclasses();
}

std::string SFBLEDeviceWrapper::identifier() const
{
    // The merged buds row does not override this, so it has the same identifier as the device
    // itself.
    return baseIdentifier();
}

std::string SFBLEDeviceWrapper::deviceName() const
{
    return baseDeviceName();
}

std::shared_ptr<const platform::Image> SFBLEDeviceWrapper::icon() const
{
    return ProductCentral::shared().deviceImage(imageKind());
}

DeviceImageKind SFBLEDeviceWrapper::imageKind() const
{
    // Without a model the answer is unknown at once; the name alone is not tried.
    auto model = normalizedModel(*m_bleDevice);
    if (!model)
        return DeviceImageKind::unknown;
    // A virtual call: in a component wrapper this is the name with the component's label added.
    std::string name = deviceName();
    for (const auto& test : kindTests) {
        if (matches(test, *model, name))
            return test.kind;
    }
    return DeviceImageKind::unknown;
}

}
