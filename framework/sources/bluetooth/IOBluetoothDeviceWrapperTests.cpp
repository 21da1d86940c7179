/*
 * Checks how a classic Bluetooth device is split into parts, named and given a picture, using a
 * fake platform device with chosen fields. Device lists are flattened into plain Part values, so
 * that a whole split can be compared with an expected list in one step. The remaining tests build
 * wrappers directly for the component they need. Image checks compare with what the shared
 * catalogue returns for the expected kind.
 */
#include "framework/sources/bluetooth/IOBluetoothDeviceWrapper.h"

#include "framework/catalogue/ProductCentral.h"
#include "platform/bluetooth/FakeBluetoothDevice.h"
#include "platform/graphics/NamedImages.h"

#include <gtest/gtest.h>

namespace ampora {
namespace {

using platform::FakeBluetoothDevice;
using Component = IOBluetoothDeviceComponent;

constexpr const char* address = "00-1a-7d-da-71-13";

// Marks the device as multi-battery, which is what lets subDevices look at the left, right and
// case levels at all. An argument of 0 for the case stands for no case.
std::shared_ptr<FakeBluetoothDevice> buds(std::uint8_t left, std::uint8_t right, std::uint8_t chargingCase)
{
    return FakeBluetoothDevice::create({ .addressString = address,
        .name = "Buds",
        .isConnected = true,
        .isMultiBatteryDevice = true,
        .batteryPercentLeft = left,
        .batteryPercentRight = right,
        .batteryPercentCase = chargingCase });
}

// The defaulted comparison covers all three fields, so a wrong suffix, marker or level each makes
// a list differ.
struct Part {
    std::string identifier;
    std::string deviceName;
    std::uint16_t level;
    bool operator==(const Part&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when it prints a failed comparison, so it
// must stay in the same namespace as Part.
void PrintTo(const Part& part, std::ostream* out)
{
    *out << part.identifier << " \"" << part.deviceName << "\" " << part.level;
}

// Keeps the order of the devices, so the comparisons also fix the sequence left, right, case.
std::vector<Part> parts(const DeviceList& devices)
{
    std::vector<Part> result;
    for (const auto& device : devices)
        result.push_back({ device->identifier(), device->deviceName(), device->batteryPercentLevel() });
    return result;
}

TEST(IOBluetoothDeviceWrapper, SingleBatteryDeviceIsItsOwnOnlySubDevice)
{
    // Left and right lie 80 points apart, but the device is not marked as multi-battery, so they
    // must be ignored in favour of the single level, 64.
    auto wrapper = IOBluetoothDeviceWrapper::create(FakeBluetoothDevice::create({ .addressString = address,
                                                        .name = "Speaker",
                                                        .batteryPercentLeft = 10,
                                                        .batteryPercentRight = 90,
                                                        .batteryPercentSingle = 64 }),
        Component::single);

    auto subDevices = wrapper->subDevices();
    ASSERT_EQ(subDevices.size(), 1u);
    // Compares pointers: the wrapper must return itself, not a new wrapper for the same device.
    EXPECT_EQ(subDevices.front(), wrapper);
    EXPECT_EQ(parts(subDevices), (std::vector<Part> { { address, "Speaker", 64 } }));
    EXPECT_EQ(wrapper->type(), DeviceType::bluetoothDevice);
}

TEST(IOBluetoothDeviceWrapper, SubDevicesSplitBudsThatDifferByMoreThanFour)
{
    const std::string leftID = std::string(address) + "-(left)";
    const std::string rightID = std::string(address) + "-(right)";
    const std::string caseID = std::string(address) + "-(case)";
    struct Case {
        const char* name;
        std::uint8_t left, right, chargingCase;
        std::vector<Part> expected;
    };
    // The rows at 5 and 4 points apart sit on either side of the split. Merged buds take the bare
    // address and the lower level, whichever side it is on: 80 and 77 give 77, 76 and 80 give 76.
    // With nothing reported there is still one entry, at level 0, so the list is not empty.
    const Case cases[] = {
        { "close buds and a case", 80, 77, 40, { { address, "Buds", 77 }, { caseID, "Buds (Case)", 40 } } },
        { "buds 5 apart", 80, 75, 0, { { leftID, "Buds 🅛", 80 }, { rightID, "Buds 🅡", 75 } } },
        { "buds 4 apart, right higher", 76, 80, 0, { { address, "Buds", 76 } } },
        { "far buds, no case", 80, 70, 0, { { leftID, "Buds 🅛", 80 }, { rightID, "Buds 🅡", 70 } } },
        { "far buds and a case", 20, 90, 5, { { leftID, "Buds 🅛", 20 }, { rightID, "Buds 🅡", 90 }, { caseID, "Buds (Case)", 5 } } },
        { "nothing reported", 0, 0, 0, { { address, "Buds", 0 } } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto wrapper = IOBluetoothDeviceWrapper::create(buds(testCase.left, testCase.right, testCase.chargingCase), Component::single);
        auto subDevices = wrapper->subDevices();
        EXPECT_EQ(parts(subDevices), testCase.expected);
        // Split or merged, each part must lead back to the same physical device, without suffix or
        // marker.
        for (const auto& part : subDevices) {
            EXPECT_EQ(part->originalIdentifier(), address);
            EXPECT_EQ(part->originalDeviceName(), "Buds");
            EXPECT_FALSE(part->isCharging());
        }
    }
}

TEST(IOBluetoothDeviceWrapper, BaseNameFallsBack)
{
    using Text = std::optional<std::string>;
    struct Case {
        const char* name;
        Text displayName, deviceName, nameOrAddress;
        std::string expected;
    };
    // Empty and absent are different inputs here. An empty display name moves on to the name, and
    // an empty name then stands as the result, although an address is available. With an empty
    // display name and no name, the address is used. With all three absent, the display name's own
    // default, "Bluetooth Device", comes out before "Unknown device" can be reached.
    const Case cases[] = {
        { "display name first", "Kitchen", "Speaker", address, "Kitchen" },
        { "empty display name, then name", "", "Speaker", address, "Speaker" },
        { "no display name, then name", std::nullopt, "Speaker", address, "Speaker" },
        { "empty display name, no name", "", std::nullopt, address, address },
        { "empty display name, empty name", "", "", address, "" },
        { "empty everything but no name or address", "", std::nullopt, std::nullopt, "Unknown device" },
        { "nothing at all", std::nullopt, std::nullopt, std::nullopt, "Bluetooth Device" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto device = FakeBluetoothDevice::create({ .addressString = address,
            .name = testCase.deviceName,
            .nameOrAddress = testCase.nameOrAddress,
            .displayName = testCase.displayName });
        auto wrapper = IOBluetoothDeviceWrapper::create(device, Component::single);
        EXPECT_EQ(wrapper->deviceName(), testCase.expected);
        EXPECT_EQ(wrapper->originalDeviceName(), testCase.expected);
        // The marker is added to whatever the base name is, so the row with an empty base name
        // expects " (Case)" with its leading space. A wrapper on the stack is enough because
        // deviceName does not call shared_from_this.
        EXPECT_EQ(IOBluetoothDeviceWrapper(device, Component::case_).deviceName(), testCase.expected + " (Case)");
    }
}

TEST(IOBluetoothDeviceWrapper, IconFollowsTheNameWithItsMarker)
{
    using enum DeviceImageKind;
    struct Case {
        const char* baseName;
        Component component;
        std::optional<DeviceImageKind> expected; // none: the Bluetooth template image
    };
    // The AirPods names are found as substrings, so "Ben's AirPods" matches even with a marker
    // behind it, but lower-case "airpods" does not. The other names must match whole: "Magic
    // Mouse" loses its picture as a left part, because the name then carries the marker.
    const Case cases[] = {
        { "AirPods Pro 2", Component::left, airpodsProLeft },
        { "AirPods Pro 2", Component::right, airpodsProRight },
        { "AirPods Pro 2", Component::single, airpodsPro },
        { "AirPods Pro 2", Component::case_, airpodsProCase },
        { "My AirPods Max", Component::left, airpodsMax },
        { "My AirPods Max", Component::case_, airpodsMax },
        { "AirPods", Component::right, airpodsRight },
        { "AirPods", Component::single, airpods },
        { "Ben's AirPods", Component::case_, airpodsCase },
        { "airpods", Component::single, std::nullopt },
        { "Magic Mouse", Component::single, mouse },
        { "Magic Mouse 2", Component::single, std::nullopt },
        { "Magic Mouse", Component::left, std::nullopt },
        { "M585", Component::single, mouse },
        { "Mouse", Component::single, mouse },
        { "MX Keys", Component::single, keyboard },
        { "Keyboard", Component::single, keyboard },
        { "Magic Trackpad", Component::single, trackpad },
        { "Speaker", Component::single, std::nullopt },
    };
    auto bluetoothImage = platform::NamedImages::image(platform::NamedImages::bluetoothTemplate);
    // Without this, a missing template image would let the rows without a kind pass by comparing
    // null with null.
    ASSERT_TRUE(bluetoothImage);
    EXPECT_TRUE(bluetoothImage->isTemplate());
    for (const auto& testCase : cases) {
        // Several rows share a base name, so the component's number is added to tell them apart in
        // a failure.
        SCOPED_TRACE(std::string(testCase.baseName) + " part " + std::to_string(static_cast<int>(testCase.component)));
        IOBluetoothDeviceWrapper wrapper(FakeBluetoothDevice::create({ .addressString = address, .name = testCase.baseName }), testCase.component);
        auto expected = testCase.expected ? ProductCentral::shared().deviceImage(*testCase.expected) : bluetoothImage;
        EXPECT_EQ(wrapper.icon(), expected);
    }
}

}
}
