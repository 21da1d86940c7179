/*
 * Pins down the raw values of the device types, the defaults a plain device inherits and which
 * members equality looks at. The equality test changes one field at a time on a copy of the same
 * keyboard and compares the result with an unchanged one.
 */
#include "framework/model/FakeDevice.h"

#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

namespace ampora {
namespace {

FakeDevice::Fields keyboard()
{
    return { .identifier = "aa-bb", .deviceName = "Keyboard", .batteryPercentLevel = 55, .type = DeviceType::bluetoothHIDDevice };
}

TEST(DeviceType, RawValuesRoundTripAndUnknownValuesYieldNothing)
{
    for (std::uint64_t raw = 0; raw <= 4; ++raw) {
        auto type = fromRawValue<DeviceType>(raw);
        ASSERT_TRUE(type.has_value()) << raw;
        EXPECT_EQ(rawValue(*type), raw);
    }
    // 5 is the first value past the range, and the next line tries the largest 64-bit one.
    EXPECT_FALSE(fromRawValue<DeviceType>(5).has_value());
    EXPECT_FALSE(fromRawValue<DeviceType>(~std::uint64_t { 0 }).has_value());
}

TEST(Device, DefaultsNameTheDeviceItself)
{
    auto device = FakeDevice::create(keyboard());
    auto components = device->subDevices();
    ASSERT_EQ(components.size(), 1u);
    EXPECT_EQ(components[0].get(), device.get());
    EXPECT_EQ(device->originalIdentifier(), "aa-bb");
    EXPECT_EQ(device->originalDeviceName(), "Keyboard");
    // The sort order is the raw value of the type, 3 for bluetoothHIDDevice.
    EXPECT_EQ(device->sortOrder(), 3u);
}

TEST(Device, IsEqualToComparesEveryMemberButTheComponents)
{
    // Each call makes a separate image of the same size, so the two icons differ just as objects.
    auto picture = [] { return platform::Image::createWithDrawingHandler({ 16, 16 }, false, [](const platform::Rect&) { return true; }); };
    std::shared_ptr<const platform::Image> icon = picture();
    std::shared_ptr<const platform::Image> otherIcon = picture();
    auto other = FakeDevice::create({ .identifier = "x", .deviceName = "x", .batteryPercentLevel = 1 });

    struct Case {
        const char* name;
        std::function<void(FakeDevice::Fields&)> change;
        bool equal;
    };
    const Case cases[] = {
        { "identical", [](auto&) { }, true },
        { "other components", [&](auto& f) { f.components = { other }; }, true },
        { "identifier", [](auto& f) { f.identifier = "aa-bc"; }, false },
        { "name differs only in case", [](auto& f) { f.deviceName = "keyboard"; }, false },
        { "level", [](auto& f) { f.batteryPercentLevel = 56; }, false },
        { "charging", [](auto& f) { f.isCharging = true; }, false },
        { "only one has an icon", [&](auto& f) { f.icon = icon; }, false },
        { "type", [](auto& f) { f.type = DeviceType::bleDevice; }, false },
        { "original identifier", [](auto& f) { f.originalIdentifier = "parent"; }, false },
        { "original name", [](auto& f) { f.originalDeviceName = "Parent"; }, false },
    };
    auto reference = FakeDevice::create(keyboard());
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh copy for each case, so changes do not add up.
        auto fields = keyboard();
        testCase.change(fields);
        EXPECT_EQ(reference->isEqualTo(*FakeDevice::create(fields)), testCase.equal);
    }

    auto withIcon = keyboard();
    withIcon.icon = icon;
    auto withOtherIcon = keyboard();
    withOtherIcon.icon = otherIcon;
    // Two separate devices that share one image object are equal; with separate images they are
    // not, since icons are compared by pointer.
    EXPECT_TRUE(FakeDevice::create(withIcon)->isEqualTo(*FakeDevice::create(withIcon)));
    EXPECT_FALSE(FakeDevice::create(withIcon)->isEqualTo(*FakeDevice::create(withOtherIcon)));
}

}
}
