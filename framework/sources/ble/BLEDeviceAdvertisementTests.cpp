/*
 * Feeds hand-made advertisement fields and battery records to the readers, with the edge cases of
 * rounding, model codes and malformed lists.
 */
#include "framework/sources/ble/BLEDeviceAdvertisement.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ampora {
namespace {

using platform::BatteryInfo;
using platform::Value;

TEST(BLEDeviceAdvertisement, PercentLevelDropsTheFraction)
{
    struct Case {
        double fraction;
        std::uint16_t level;
    };
    // 0.29, 0.57 and 0.58 times 100 fall just short of a whole number in floating point and must
    // be lifted to it. At the edges, -0.005 becomes -0.5 and truncates to 0, -0.01 becomes -1 and
    // is refused, and 655.35 gives 65535, the largest 16-bit value.
    const Case cases[] = {
        { 0.801, 80 }, { 0.77, 77 }, { 0.799, 79 }, { 0.29, 29 }, { 0.57, 57 }, { 0.58, 58 }, { 1.0, 100 }, { 1.5, 150 },
        { 0, 0 }, { -0.005, 0 }, { -0.01, 0 }, { 655.35, 65535 }, { 655.36, 0 }, { std::nan(""), 0 }, { INFINITY, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.fraction);
        EXPECT_EQ(percentLevel(BatteryInfo { 2, testCase.fraction, 0 }), testCase.level);
    }
}

TEST(BLEDeviceAdvertisement, Model)
{
    struct Case {
        Value model;
        std::optional<std::string> advertised;
        std::optional<std::string> normalized;
    };
    // A lower-case code passes through unchanged because matching heeds case, and the number 8206
    // is not text, so both results are none.
    const Case cases[] = {
        { "Device1,8206", "Device1,8206", "AirPodsPro1,1" },
        { "Device1,8208", "Device1,8208", "BeatsX2,1" },
        { "AirPods1,3", "AirPods1,3", "AirPods1,2" },
        { "Device1,65536", "Device1,65536", "AirPods1,2" },
        { "device1,8206", "device1,8206", "device1,8206" },
        { "A1680", "A1680", "A1680" },
        { 8206, std::nullopt, std::nullopt },
        { Value(), std::nullopt, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.model.description());
        Value::Dictionary fields;
        // The none case leaves the key out altogether.
        if (!testCase.model.isNone())
            fields["model"] = testCase.model;
        platform::BLEDevice device("A", fields);
        EXPECT_EQ(advertisedModel(device), testCase.advertised);
        EXPECT_EQ(normalizedModel(device), testCase.normalized);
    }
}

TEST(BLEDeviceAdvertisement, BatteryInfoOfAComponentIsTheFirstOfItsType)
{
    platform::BLEDevice device("A",
        Value::Dictionary { { "batteryInfo", BatteryInfo::listValue({ { 3, 0.5, 0 }, { 2, 0.3, 2 }, { 2, 0.9, 0 } }) } });
    // Of the two type 2 records the earlier one, with 0.3, wins over the fuller one.
    EXPECT_EQ(batteryInfo(device, SFBLEDeviceComponent::left), (BatteryInfo { 2, 0.3, 2 }));
    EXPECT_EQ(batteryInfo(device, SFBLEDeviceComponent::right), (BatteryInfo { 3, 0.5, 0 }));
    EXPECT_EQ(batteryInfo(device, SFBLEDeviceComponent::case_), std::nullopt);

    // One element that is no battery record voids the list, so the good one before it is not found
    // either.
    platform::BLEDevice malformed("B", Value::Dictionary { { "batteryInfo", Value::Array { BatteryInfo { 2, 0.3, 2 }.value(), "x" } } });
    EXPECT_EQ(batteryInfos(malformed), std::nullopt);
    EXPECT_EQ(batteryInfo(malformed, SFBLEDeviceComponent::left), std::nullopt);
    EXPECT_EQ(batteryInfos(platform::BLEDevice("C")), std::nullopt);
}

}
}
