/*
 * Checks how a device's battery records turn into rows: when two buds merge, in what order rows
 * come, and which identifier, name, level, charging state and picture they give. The tests build
 * an advertisement with `fields`, join it to a paired peer through `wrapper`, and then look at the
 * wrapper itself or at its `subDevices()`. Where whole rows matter, `rows` flattens them to text,
 * and the expected text is a shared prefix plus level and charging state.
 */
#include "framework/sources/ble/SFBLEDeviceWrapper.h"

#include "framework/catalogue/ProductCentral.h"
#include "framework/sources/ble/SFBLEDeviceComponentWrapper.h"
#include "framework/sources/ble/SFBLEDeviceMultiComponentWrapper.h"
#include "framework/support/Localization.h"
#include "platform/log/LogCapture.h"
#include "platform/sharing/BatteryInfo.h"

#include <gtest/gtest.h>

namespace ampora {
namespace {

using platform::BatteryInfo;
using platform::Value;

// The first number is the battery type: 1 for the case, 2 for the left bud, 3 for the right bud, 4
// for a single battery. The level is a fraction of one, so 0.77 is expected to show as 77.
constexpr BatteryInfo caseAt(double level, std::int64_t state = 0) { return { 1, level, state }; }
constexpr BatteryInfo leftAt(double level, std::int64_t state = 0) { return { 2, level, state }; }
constexpr BatteryInfo rightAt(double level, std::int64_t state = 0) { return { 3, level, state }; }
constexpr BatteryInfo uniqueAt(double level, std::int64_t state = 0) { return { 4, level, state }; }
// The state that reads as charging; the table below also tries 1 and 3, which do not.
constexpr std::int64_t charging = 2;

// Without a model the key is left out altogether, which is how the picture test gets a device with
// no model. An empty list still yields a batteryInfo key, so that case differs from the one
// without the key.
Value fields(const std::vector<BatteryInfo>& infos, std::optional<std::string> model = std::nullopt)
{
    Value::Dictionary dictionary { { "batteryInfo", BatteryInfo::listValue(infos) } };
    if (model)
        dictionary["model"] = *model;
    return dictionary;
}

// The identifier and the default address are in upper case so that the tests can see them lowered,
// and the colons let the change to hyphens show.
std::shared_ptr<platform::ClassicPeer> beatsPeer(std::optional<std::string> name = "Beats", std::string address = "AA:BB:CC:DD:EE:FF")
{
    return platform::ClassicPeer::create("8F1C0A4E-2B7D-4C11-9E0A-55D1F0C3B2A9", std::move(address), std::move(name), Value(true));
}

// The wrapper shares ownership of the record and the peer, so both outlive this helper and a test
// can change them later through `bleDevice()` and `peer()`.
std::shared_ptr<SFBLEDeviceWrapper> wrapper(Value advertisementFields, std::shared_ptr<platform::ClassicPeer> peer = beatsPeer())
{
    auto record = std::make_shared<platform::BLEDevice>(peer->identifier(), std::move(advertisementFields), true);
    return std::make_shared<SFBLEDeviceWrapper>(record, peer);
}

// "identifier|name|level|charging" per row.
std::vector<std::string> rows(const DeviceList& devices)
{
    // Levels and names are read when this runs, not when the list was made, so an older list shows
    // the record's present state. A plain wrapper must not be in the list, because reading its
    // level ends the process.
    std::vector<std::string> texts;
    for (const auto& device : devices) {
        texts.push_back(device->identifier() + "|" + device->deviceName() + "|" + std::to_string(device->batteryPercentLevel()) + "|"
            + (device->isCharging() ? "charging" : "-"));
    }
    return texts;
}

// Prefixes of expected rows, ending in the separator so that a case adds just level and state. The
// merged row carries the bare address; the single battery has the same plain name, so its
// identifier suffix is what tells the two apart.
const std::string address = "aa-bb-cc-dd-ee-ff";
const std::string merged = address + "|Beats|";
const std::string left = address + "-(left)|Beats \U0001F15B|";
const std::string right = address + "-(right)|Beats \U0001F161|";
const std::string batteryCase = address + "-(case)|Beats (Case)|";
const std::string unique = address + "-(unique)|Beats|";

TEST(SFBLEDeviceWrapper, SubDevices)
{
    struct Case {
        const char* name;
        Value fields;
        std::vector<std::string> expected;
    };
    // A merged row shows the lower level: 80 and 77 differ by 3 and give one row with 77, while 80
    // and 75 differ by 5 and stay two rows. Charging is compared as yes or no, so states 1 and 3
    // agree. Missing or malformed records give an empty list rather than a failure.
    const Case cases[] = {
        { "close buds merge; the case follows", fields({ leftAt(0.80), rightAt(0.77), caseAt(0.5) }), { merged + "77|-", batteryCase + "50|-" } },
        { "a difference of 4 merges", fields({ leftAt(0.80), rightAt(0.76) }), { merged + "76|-" } },
        { "a difference of 5 does not", fields({ leftAt(0.80), rightAt(0.75) }), { left + "80|-", right + "75|-" } },
        { "whole levels are compared", fields({ leftAt(0.801), rightAt(0.77) }), { merged + "77|-" } },
        { "both charging merge", fields({ leftAt(0.5, charging), rightAt(0.52, charging) }), { merged + "50|charging" } },
        { "one charging does not merge", fields({ leftAt(0.8, charging), rightAt(0.8) }), { left + "80|charging", right + "80|-" } },
        { "any other state counts as not charging", fields({ leftAt(0.8, 1), rightAt(0.8, 3) }), { merged + "80|-" } },
        { "merged, case, single battery whatever the order", fields({ uniqueAt(0.4), caseAt(0.9), rightAt(0.6), leftAt(0.61) }),
            { merged + "60|-", batteryCase + "90|-", unique + "40|-" } },
        { "split, case, single battery", fields({ uniqueAt(0.4), caseAt(0.9), rightAt(0.6), leftAt(0.1) }),
            { left + "10|-", right + "60|-", batteryCase + "90|-", unique + "40|-" } },
        { "only a left bud", fields({ leftAt(0.3) }), { left + "30|-" } },
        { "only a case", fields({ caseAt(0.45, charging) }), { batteryCase + "45|charging" } },
        { "a repeated type reads its first record", fields({ leftAt(0.3), leftAt(0.9) }), { left + "30|-" } },
        { "no battery records", fields({}), {} },
        { "no batteryInfo key", Value::Dictionary { { "model", "Device1,8206" } }, {} },
        { "batteryInfo is not a list of records", Value::Dictionary { { "batteryInfo", Value::Array { leftAt(0.5).value(), 7 } } }, {} },
        { "no advertisement fields", Value(), {} },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(rows(wrapper(testCase.fields)->subDevices()), testCase.expected);
    }
}

TEST(SFBLEDeviceWrapper, UnknownBatteryTypesAreLoggedAndSkipped)
{
    // Capture has to start before the rows are built, or the entry would be missed.
    platform::LogCapture capture;
    // The unknown type sits between the buds to show that it does not end the walk: the right bud
    // after it is still found, and 80 and 79 merge to 79.
    auto device = wrapper(fields({ leftAt(0.8), { 7, 0.5, 0 }, rightAt(0.79) }));
    EXPECT_EQ(rows(device->subDevices()), std::vector { merged + "79|-" });

    auto entries = capture.entries();
    // One entry also means that reading the rows' values logs nothing more. The assertion stops
    // the test here because the first entry is read next.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, platform::LogLevel::fault);
    EXPECT_EQ(entries[0].category, "Framework");
    EXPECT_EQ(entries[0].message, "unknown battery type 7 (batteries info: " + fields({ leftAt(0.8), { 7, 0.5, 0 }, rightAt(0.79) }).find("batteryInfo")->description() + ")");
}

TEST(SFBLEDeviceWrapper, EveryRowSharesTheDevicesOriginalIdentifierAndName)
{
    // Levels 80 and 20 are too far apart to merge, so this device gives four separate rows; the
    // merged row has to come from a second device.
    auto device = wrapper(fields({ leftAt(0.8), rightAt(0.2), caseAt(0.5), uniqueAt(0.1) }));
    auto subDevices = device->subDevices();
    ASSERT_EQ(subDevices.size(), 4u);
    subDevices.push_back(wrapper(fields({ leftAt(0.8), rightAt(0.8) }))->subDevices().at(0));
    // The plain wrapper can join the list because the loop reads identity and type, not level or
    // charging state.
    subDevices.push_back(device);
    for (const auto& row : subDevices) {
        SCOPED_TRACE(row->identifier());
        EXPECT_EQ(row->originalIdentifier(), address);
        EXPECT_EQ(row->originalDeviceName(), "Beats");
        EXPECT_EQ(row->type(), DeviceType::bleDevice);
    }
    EXPECT_EQ(device->identifier(), address);
    EXPECT_EQ(device->deviceName(), "Beats");
}

TEST(SFBLEDeviceWrapper, NamesAndIdentifiersWithoutPeerDetails)
{
    auto nameless = wrapper(fields({ caseAt(0.5) }), beatsPeer(std::nullopt));
    EXPECT_EQ(nameless->deviceName(), localized("BLE Device"));
    EXPECT_EQ(nameless->subDevices().at(0)->deviceName(), localized("BLE Device") + " " + localized("(Case)"));

    auto addressless = wrapper(fields({ caseAt(0.5) }), beatsPeer("Beats", ""));
    // The fallback is the peer's own identifier in lower case, and the row suffix is added to it
    // just as to an address.
    EXPECT_EQ(addressless->identifier(), "8f1c0a4e-2b7d-4c11-9e0a-55d1f0c3b2a9");
    EXPECT_EQ(addressless->subDevices().at(0)->identifier(), "8f1c0a4e-2b7d-4c11-9e0a-55d1f0c3b2a9-(case)");
}

TEST(SFBLEDeviceWrapper, RowsReadTheRecordAndPeerAtEveryCall)
{
    auto device = wrapper(fields({ leftAt(0.80), rightAt(0.77), caseAt(0.5) }));
    auto subDevices = device->subDevices();
    ASSERT_EQ(subDevices.size(), 2u);

    // The rows were fetched before this change. Levels 60 and 20 with differing charging states
    // would no longer merge in a new list, yet the old merged row stays one row, reads the lower
    // 20, and counts as charging though just the left bud is.
    device->bleDevice()->setAdvertisementFields(fields({ leftAt(0.60, charging), rightAt(0.20) }));
    device->peer()->setName("Renamed");
    device->peer()->setAddressString("01:02:03:0A:0B:0C");
    EXPECT_EQ(rows(subDevices), (std::vector<std::string> { "01-02-03-0a-0b-0c|Renamed|20|charging", "01-02-03-0a-0b-0c-(case)|Renamed (Case)|0|-" }))
        << "the merged row keeps merging; a vanished record reads as no level";
}

TEST(SFBLEDeviceWrapperDeathTest, PlainWrapperHasNoLevelOrChargingState)
{
    // This style runs the test binary afresh for the dying statement instead of only forking,
    // which matters when other threads may hold locks at the fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto device = wrapper(fields({ leftAt(0.5) }));
    EXPECT_DEATH(device->batteryPercentLevel(), "implemented in subclasses");
    EXPECT_DEATH(device->isCharging(), "implemented in subclasses");
}

TEST(SFBLEDeviceWrapper, ImageKind)
{
    using enum DeviceImageKind;
    struct Case {
        std::optional<std::string> model;
        std::string name;
        DeviceImageKind kind;
    };
    // The order of the tests shows where model and name disagree: "Device1,8206" named "Beats
    // Solo" gives `airpodsPro`, so that model wins over the name. "A17500" gives `unknown`
    // although "A1750" is known, so a longer string is no match there. The "810" model is known
    // with non-breaking hyphens and unknown with plain ones.
    const Case cases[] = {
        { "Device1,8206", "Beats", airpodsPro },
        { "Device1,8208", "Beats", beatsFlex },
        { "Device1,8197", "Beats", beatsX },
        { "AirPods1,3", "Beats", airpods },
        { "Device1,8195", "Beats", powerbeats },
        { "Device1,8199", "Beats", beatsStudio },
        { "Device1,8204", "Beats", beatsSolo },
        { "PowerBeatsPro2,1", "Beats", powerbeatsPro },
        { std::nullopt, "My Airpods Pro", unknown },
        { "X1,1", "My Airpods Pro", airpodsPro },
        { "X1,1", "Jo's Airpods Max", airpodsMax },
        { "X1,1", "Airpods", airpods },
        { "X1,1", "PowerBeats Pro", powerbeatsPro },
        { "X1,1", "Beats Flex", beatsFlex },
        { "X1,1", "Beats Studio Buds", beatsStudio },
        { "X1,1", "airpods", unknown },
        { "AirpodsMax2,1", "Beats", airpodsMax },
        { "Device1,8202", "Beats", airpods },
        { "Device1,8203", "Beats", unknown },
        { "Device1,8205", "Beats", unknown },
        { "Device1,8206", "Beats Solo", airpodsPro },
        { "B0516", "Beats", powerbeats },
        { "B0534", "Beats", beatsSolo },
        { "810\u2011" "00012\u2011" "00", "Beats", beatsSolo },
        { "810-00012-00", "Beats", unknown },
        { "A1914", "Beats", beatsStudio },
        { "A1763", "Beats", beatsX },
        { "A1680", "Beats", beatsPill },
        { "B0513", "Beats", beatsPill },
        { "A1750", "Beats", beatsFlex },
        { "A17500", "Beats", unknown },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.model.value_or("(none)") + " / " + testCase.name);
        auto device = wrapper(fields({ leftAt(0.5), rightAt(0.5) }, testCase.model), beatsPeer(testCase.name));
        EXPECT_EQ(device->imageKind(), testCase.kind);
        // Compares pointers, not pixels: the wrapper must hand out the very image object that the
        // shared catalogue returns for the kind.
        EXPECT_EQ(device->icon(), ProductCentral::shared().deviceImage(testCase.kind));
    }
}

TEST(SFBLEDeviceWrapper, ComponentPictures)
{
    using enum DeviceImageKind;
    // Levels 90 and 20 keep the buds apart, so each model below yields four rows in the order of
    // `pictures`.
    const auto all = fields({ leftAt(0.9), rightAt(0.2), caseAt(0.5), uniqueAt(0.4) });
    struct Case {
        const char* model;
        std::vector<std::optional<DeviceImageKind>> pictures; // left, right, case, single battery
    };
    // The first two models have pictures per part, and there the single battery has none, written
    // as `std::nullopt` and expected as a null icon. The other two show the device's own picture
    // on every row.
    const Case cases[] = {
        { "Device1,8206", { airpodsProLeft, airpodsProRight, airpodsProCase, std::nullopt } },
        { "Device1,8194", { airpodsLeft, airpodsRight, airpodsCase, std::nullopt } },
        { "Device1,8203", { unknown, unknown, unknown, unknown } },
        { "Device1,8197", { beatsX, beatsX, beatsX, beatsX } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.model);
        // A copy, so the model set for one case does not leak into the next.
        Value::Dictionary withModel = *all.dictionaryValue();
        withModel["model"] = testCase.model;
        auto subDevices = wrapper(withModel)->subDevices();
        ASSERT_EQ(subDevices.size(), 4u);
        for (size_t index = 0; index < subDevices.size(); ++index) {
            SCOPED_TRACE(subDevices[index]->identifier());
            const auto& kind = testCase.pictures[index];
            EXPECT_EQ(subDevices[index]->icon(), kind ? ProductCentral::shared().deviceImage(*kind) : nullptr);
        }
    }
    // The merged buds show the device's picture.
    Value::Dictionary buds = *fields({ leftAt(0.5), rightAt(0.5) }).dictionaryValue();
    buds["model"] = "Device1,8206";
    EXPECT_EQ(wrapper(buds)->subDevices().at(0)->icon(), ProductCentral::shared().deviceImage(airpodsPro));
}

}
}
