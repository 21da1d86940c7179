/*
 * Checks what MacDevice computes from a power-source description. A table pairs each dictionary
 * with the values that differ from those of an empty one, and one loop checks the same set of
 * members for every row, so a key that disturbs an unrelated member is noticed. The other tests
 * cover the whole percentages and the name and picture, which come from the host and not from the
 * dictionary.
 */
#include "framework/sources/mac/MacDevice.h"

#include "framework/catalogue/ProductCentral.h"
#include "framework/images/BatteryImageFactory.h"
#include "platform/graphics/NamedImages.h"
#include "platform/iokit/HostInfo.h"
#include "platform/system/SystemVersion.h"

#include <gtest/gtest.h>

#include <limits>

namespace ampora {
namespace {

using platform::Value;
using Type = MacDevice::PowerSourceType;

// The arguments for BatteryImageFactory::image. The level has one byte here, so 255 is its largest
// value, while the device's own level has 16 bits.
struct Glyph {
    std::uint8_t level;
    bool bolt;
    bool plug;
};

// The defaults are the answers for an empty dictionary: a case names only the members that its
// keys change.
struct Expected {
    std::string identifier = "<mac identifier>";
    std::uint16_t level = 0;
    bool charging = false;
    bool fullyCharged = false;
    std::intptr_t timeToEmpty = -1;
    std::intptr_t timeToFull = -1;
    Type type = Type::unknown;
    // The picture for an unknown power source. The "Off Line" case keeps it although its level is
    // 64.
    Glyph glyph { 0, false, false };
};

// Glyphs are compared by their pixels, so equal pictures match even when they are separate image
// objects.
platform::Bitmap rendered(const platform::Image& image)
{
    return image.renderBitmap(2.0);
}

TEST(MacDevice, MembersFromTheDescription)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Value::Dictionary description;
        Expected expected;
    };
    // The rows mark the edges of the level calculation. 2999 of 5000 is 59.98 and gives 59.
    // 1000000 of 100 exceeds 16 bits and gives 65535, while 300 of 100 stays 300 as a level and
    // becomes 255 only for the glyph. A value of another kind, such as the string "57", counts
    // like a missing key, but the number 1 is accepted for a boolean.
    const Case cases[] = {
        { "empty dictionary", {}, {} },
        { "maximum 0: the current capacity unscaled",
            { { "Current Capacity", 57 }, { "Max Capacity", 0 } }, { .level = 57 } },
        { "negative maximum: unscaled", { { "Current Capacity", 57 }, { "Max Capacity", -5 } }, { .level = 57 } },
        { "80 percent", { { "Current Capacity", 4000 }, { "Max Capacity", 5000 } }, { .level = 80 } },
        { "59.98 truncated", { { "Current Capacity", 2999 }, { "Max Capacity", 5000 } }, { .level = 59 } },
        { "whole percentages stay whole", { { "Current Capacity", 29 }, { "Max Capacity", 100 } }, { .level = 29 } },
        { "58 of 100", { { "Current Capacity", 58 }, { "Max Capacity", 100 } }, { .level = 58 } },
        { "real capacities", { { "Current Capacity", 57.9 }, { "Max Capacity", 100.0 } }, { .level = 57 } },
        { "above the maximum is not clamped", { { "Current Capacity", 110 }, { "Max Capacity", 100 } }, { .level = 110 } },
        { "a quotient between -1 and 0", { { "Current Capacity", -0.5 }, { "Max Capacity", 100 } }, { .level = 0 } },
        { "a negative percentage gives 0", { { "Current Capacity", -300 }, { "Max Capacity", 100 } }, { .level = 0 } },
        { "a percentage beyond 16 bits is capped", { { "Current Capacity", 1000000 }, { "Max Capacity", 100 } }, { .level = 65535 } },
        { "a non-finite percentage gives 0", { { "Current Capacity", nan }, { "Max Capacity", 100 } }, { .level = 0 } },
        { "capacities of another kind", { { "Current Capacity", "57" }, { "Max Capacity", 100 } }, { .level = 0 } },
        { "no maximum", { { "Current Capacity", 57 } }, { .level = 0 } },
        { "fully charged counts as charging",
            { { "Is Charging", false }, { "Is Charged", true } }, { .charging = true, .fullyCharged = true } },
        { "charging read from a number", { { "Is Charging", 1 } }, { .charging = true } },
        { "charging of another kind", { { "Is Charging", "yes" }, { "Is Charged", "yes" } }, {} },
        { "time estimates", { { "Time to Empty", 95 }, { "Time to Full Charge", 0 } }, { .timeToEmpty = 95, .timeToFull = 0 } },
        { "time estimates as reals and of another kind",
            { { "Time to Empty", 12.7 }, { "Time to Full Charge", "soon" } }, { .timeToEmpty = 12 } },
        { "a serial number", { { "Hardware Serial Number", "C02XYZ" } }, { .identifier = "C02XYZ" } },
        { "a serial number of another kind", { { "Hardware Serial Number", 42 } }, {} },
        { "on battery",
            { { "Current Capacity", 64 }, { "Max Capacity", 100 }, { "Power Source State", "Battery Power" } },
            { .level = 64, .type = Type::battery, .glyph = { 64, false, false } } },
        { "on AC power, not charging: the plug",
            { { "Current Capacity", 80 }, { "Max Capacity", 100 }, { "Power Source State", "AC Power" }, { "Is Charging", false } },
            { .level = 80, .type = Type::acPower, .glyph = { 80, false, true } } },
        { "on AC power, charging: the bolt",
            { { "Current Capacity", 30 }, { "Max Capacity", 100 }, { "Power Source State", "AC Power" }, { "Is Charging", true } },
            { .level = 30, .charging = true, .type = Type::acPower, .glyph = { 30, true, false } } },
        { "another state: unknown, glyph at level 0",
            { { "Current Capacity", 64 }, { "Max Capacity", 100 }, { "Power Source State", "Off Line" } }, { .level = 64 } },
        { "a state of another kind", { { "Power Source State", 1 } }, {} },
        { "a level beyond the glyph's byte draws as 255",
            { { "Current Capacity", 300 }, { "Max Capacity", 100 }, { "Power Source State", "Battery Power" } },
            { .level = 300, .type = Type::battery, .glyph = { 255, false, false } } },
    };
    for (const auto& test : cases) {
        // Adds the case's name to a failure, since all rows share the expectations below.
        SCOPED_TRACE(test.name);
        const MacDevice device(test.description);
        const Expected& expected = test.expected;
        EXPECT_EQ(device.identifier(), expected.identifier);
        EXPECT_EQ(device.batteryPercentLevel(), expected.level);
        EXPECT_EQ(device.isCharging(), expected.charging);
        EXPECT_EQ(device.isFullyCharged(), expected.fullyCharged);
        EXPECT_EQ(device.timeToEmptyInMinutes(), expected.timeToEmpty);
        EXPECT_EQ(device.timeToFullyChargedInMinutes(), expected.timeToFull);
        EXPECT_EQ(device.powerSourceType(), expected.type);
        EXPECT_EQ(device.type(), DeviceType::mac);
        auto glyph = device.batteryIcon();
        ASSERT_TRUE(glyph);
        EXPECT_TRUE(glyph->isTemplate());
        // The factory draws the expected glyph too, so this checks the level, bolt and plug that
        // the device chose, not the drawing itself.
        EXPECT_EQ(rendered(*glyph), rendered(*BatteryImageFactory::image(expected.glyph.level, expected.glyph.bolt, expected.glyph.plug)));
        EXPECT_EQ(device.iopsDescription(), Value(test.description));
    }
}

TEST(MacDevice, EveryCapacityOfAHundredGivesItself)
{
    // Guards against rounding before truncation: in doubles, 58 / 100.0 * 100 is just below 58 and
    // would be cut to 57.
    for (int current = 0; current <= 100; ++current)
        EXPECT_EQ(MacDevice(Value::Dictionary { { "Current Capacity", current }, { "Max Capacity", 100 } }).batteryPercentLevel(), current);
}

TEST(MacDevice, NameIsTheHostsAndPictureFollowsTheModel)
{
    const auto shared = std::make_shared<MacDevice>(Value::Dictionary {});
    const MacDevice& device = *shared;
    // The name depends on the machine that runs the test, so the expected value is read from the
    // same place.
    EXPECT_EQ(device.deviceName(), platform::HostInfo::localizedName().value_or("This Mac"));
    EXPECT_EQ(device.originalDeviceName(), device.deviceName());
    EXPECT_EQ(device.subDevices().size(), 1u);

    struct Case {
        const char* model;
        DeviceImageKind kind;
    };
    // "MacBookPro18,3" and "ThinkBook 14 G2" both hold "book" once lower-cased; "Macmini9,1",
    // "iMac21,1" and the empty name do not and count as desktops.
    for (const auto& test : { Case { "MacBookPro18,3", DeviceImageKind::macbook }, Case { "MacBookAir10,1", DeviceImageKind::macbook },
             Case { "Macmini9,1", DeviceImageKind::imac }, Case { "iMac21,1", DeviceImageKind::imac },
             Case { "ThinkBook 14 G2", DeviceImageKind::macbook }, Case { "", DeviceImageKind::imac } }) {
        SCOPED_TRACE(test.model);
        EXPECT_EQ(MacDevice::imageKind(test.model), test.kind);
    }
    // Shared pointers are equal only when they point to the same object, so the icon must be the
    // catalogue's own image, not a copy.
    EXPECT_EQ(device.icon(), ProductCentral::shared().deviceImage(MacDevice::imageKind(platform::HostInfo::hardwareModel())));

    // The same device is asked again under system version 10.15 and must now give the named
    // computer image, so the icon cannot be kept from the first call. The override comes last
    // because it holds until the end of the test.
    platform::ScopedOverride older(platform::SystemVersion::versionOverride(), platform::SystemVersion { 10, 15, 0 });
    EXPECT_EQ(device.icon(), platform::NamedImages::image(platform::NamedImages::computer));
}

}
}
