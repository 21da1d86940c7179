/*
 * Exercises the HID wrappers and isWellFormed against a fake HID object whose fields can be
 * changed after creation. Creation is tested with objects that must be refused, then the getters
 * are tested on wrappers that were accepted, often after the fake has been updated behind them.
 * Log captures check both that a failure is reported and that a normal read stays silent.
 */
#include "framework/sources/bluetooth/AppleBluetoothHIDDeviceWrapper.h"

#include "framework/catalogue/ProductCentral.h"
#include "framework/sources/bluetooth/IsWellFormed.h"
#include "platform/bluetooth/FakeBluetoothHIDDevice.h"
#include "platform/graphics/NamedImages.h"
#include "platform/log/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ampora {
namespace {

using platform::BluetoothHIDDeviceClass;
using platform::FakeBluetoothHIDDevice;

constexpr const char* address = "04-4b-ed-11-22-33";
const float nan = std::nanf("");

// Passes the battery value through unchecked, so a caller can build an object that is well formed
// (0.5) or one that is not (150).
std::shared_ptr<FakeBluetoothHIDDevice> appleHIDDevice(float batteryPercent)
{
    return FakeBluetoothHIDDevice::create({ .hidDeviceClass = BluetoothHIDDeviceClass::appleBluetoothHIDDevice,
        .name = "Magic Keyboard",
        .addressString = address,
        .isKeyboardDevice = true,
        .batteryPercent = batteryPercent });
}

TEST(BluetoothHIDDeviceWrapper, IsWellFormed)
{
    using enum BluetoothHIDDeviceClass;
    struct Case {
        const char* name;
        FakeBluetoothHIDDevice::Fields fields;
        bool expected;
    };
    // The bounds themselves, 0 and 100, pass, while 100.5 and -0.1 fall just outside. The generic
    // class passes even with 500, since its battery value is not looked at. In the failing rows
    // one thing at a time is wrong; the row without a name therefore carries a valid 0.5.
    const Case cases[] = {
        { "generic with name and address", { .hidDeviceClass = bluetoothHIDDevice, .name = "K380", .addressString = address }, true },
        { "generic without name", { .hidDeviceClass = bluetoothHIDDevice, .addressString = address }, false },
        { "generic without address", { .hidDeviceClass = bluetoothHIDDevice, .name = "K380" }, false },
        { "generic ignores a battery value", { .hidDeviceClass = bluetoothHIDDevice, .name = "K380", .addressString = address, .batteryPercent = 500 }, true },
        { "vendor at 0", { .hidDeviceClass = appleBluetoothHIDDevice, .name = "Kbd", .addressString = address, .batteryPercent = 0 }, true },
        { "vendor at 100", { .hidDeviceClass = appleBluetoothHIDDevice, .name = "Kbd", .addressString = address, .batteryPercent = 100 }, true },
        { "second generation at 57", { .hidDeviceClass = appleBluetoothHIDDeviceGen2, .name = "Kbd", .addressString = address, .batteryPercent = 57 }, true },
        { "vendor above 100", { .hidDeviceClass = appleBluetoothHIDDevice, .name = "Kbd", .addressString = address, .batteryPercent = 100.5f }, false },
        { "vendor below 0", { .hidDeviceClass = appleBluetoothHIDDevice, .name = "Kbd", .addressString = address, .batteryPercent = -0.1f }, false },
        { "vendor at NaN", { .hidDeviceClass = appleBluetoothHIDDeviceGen2, .name = "Kbd", .addressString = address, .batteryPercent = nan }, false },
        { "vendor without a battery value", { .hidDeviceClass = appleBluetoothHIDDevice, .name = "Kbd", .addressString = address }, false },
        { "vendor without a name", { .hidDeviceClass = appleBluetoothHIDDevice, .addressString = address, .batteryPercent = 0.5f }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(isWellFormed(FakeBluetoothHIDDevice(testCase.fields)), testCase.expected);
    }
}

TEST(BluetoothHIDDeviceWrapper, CreationFailsWithALogWhenNotWellFormed)
{
    // Must exist before the two create calls, or their messages would not be counted.
    platform::LogCapture capture;
    EXPECT_FALSE(AppleBluetoothHIDDeviceWrapper::create(appleHIDDevice(150), "Magic Keyboard", address));
    // The fake has a name but no address; the address handed to create as identifier does not make
    // up for that.
    EXPECT_FALSE(BluetoothHIDDeviceWrapper::create(FakeBluetoothHIDDevice::create({ .name = "K380" }), "K380", address));
    // One message for each refused creation, whichever of the two classes was asked.
    EXPECT_EQ(capture.count("is not well formed, bailing early"), 2u);
    // Pins how the device is written into the message: class, address and quoted name.
    EXPECT_TRUE(capture.contains("device <AppleBluetoothHIDDevice 04-4b-ed-11-22-33 \"Magic Keyboard\"> is not well formed, bailing early"));
}

TEST(BluetoothHIDDeviceWrapper, PlainHIDDeviceHasNoLevelAndFollowsItsChargingState)
{
    auto hid = FakeBluetoothHIDDevice::create({ .name = "K380", .addressString = address, .isKeyboardDevice = true });
    // The name given here differs from the fake's "K380", so the deviceName check below proves
    // that the wrapper keeps the argument instead of asking the object.
    auto wrapper = BluetoothHIDDeviceWrapper::create(hid, "K380 at creation", address);
    ASSERT_TRUE(wrapper);

    EXPECT_EQ(wrapper->identifier(), address);
    EXPECT_EQ(wrapper->deviceName(), "K380 at creation");
    EXPECT_EQ(wrapper->batteryPercentLevel(), 0);
    EXPECT_EQ(wrapper->type(), DeviceType::bluetoothHIDDevice);
    // A device without parts lists itself, as the same shared object.
    EXPECT_EQ(wrapper->subDevices(), DeviceList { wrapper });
    EXPECT_FALSE(wrapper->isCharging());
    // Changed after the wrapper was made, so the next check passes only if isCharging asks the
    // object on each call.
    hid->update([](auto& fields) { fields.isCharging = true; });
    EXPECT_TRUE(wrapper->isCharging());
}

TEST(BluetoothHIDDeviceWrapper, IconByFlags)
{
    using enum DeviceImageKind;
    struct Case {
        const char* name;
        bool mouse, trackpad, keyboard;
        std::optional<DeviceImageKind> expected; // none: the Bluetooth template image
    };
    // The two rows with a second flag fix the precedence: mouse and trackpad each win over
    // keyboard.
    const Case cases[] = {
        { "mouse and keyboard", true, false, true, mouse },
        { "trackpad and keyboard", false, true, true, trackpad },
        { "keyboard", false, false, true, keyboard },
        { "no flag", false, false, false, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto hid = FakeBluetoothHIDDevice::create({ .name = "HID",
            .addressString = address,
            .isMouseDevice = testCase.mouse,
            .isTrackpadDevice = testCase.trackpad,
            .isKeyboardDevice = testCase.keyboard });
        auto expected = testCase.expected ? ProductCentral::shared().deviceImage(*testCase.expected)
                                          : platform::NamedImages::image(platform::NamedImages::bluetoothTemplate);
        // Shared pointers compare by address, so this expects the very same image object from both
        // calls, not merely an equal picture.
        EXPECT_EQ(BluetoothHIDDeviceWrapper::create(hid, "HID", address)->icon(), expected);
    }
}

TEST(AppleBluetoothHIDDeviceWrapper, LevelIsTheReportedFractionInPercent)
{
    struct Case {
        std::optional<float> batteryPercent;
        std::uint16_t expected;
        const char* log; // nullptr: none
    };
    // The value is read as a fraction, so 0.75 gives 75. Results are held within 0 to 100: 57.0
    // would be 5700 percent and is expected as 100, and -3.0 as 0. NaN and a missing value also
    // give 0, but with a log message, which tells them from a real 0.
    const Case cases[] = {
        { 0.5f, 50, nullptr },
        { 0.75f, 75, nullptr },
        { 1.0f, 100, nullptr },
        { 57.0f, 100, nullptr },
        { 0.0f, 0, nullptr },
        { -3.0f, 0, nullptr },
        { nan, 0, "batteryPercentFloat is nan" },
        { std::nullopt, 0, "could not get battery percent from queriable hidDevice" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.batteryPercent ? std::to_string(*testCase.batteryPercent) : "no value");
        // Starts from a valid 0.5 because create would refuse -3, NaN or no value; the case's
        // value is put in only once the wrapper exists.
        auto hid = appleHIDDevice(0.5f);
        auto wrapper = AppleBluetoothHIDDeviceWrapper::create(hid, "Magic Keyboard", address);
        ASSERT_TRUE(wrapper);
        hid->update([&](auto& fields) { fields.batteryPercent = testCase.batteryPercent; });

        // Opened after creation and update, so that only messages from the reads below are
        // counted.
        platform::LogCapture capture;
        EXPECT_EQ(wrapper->batteryPercentLevel(), testCase.expected);
        // The second read shows that the message is repeated, not logged once per wrapper; hence
        // the count of 2.
        EXPECT_EQ(wrapper->batteryPercentLevel(), testCase.expected);
        if (testCase.log)
            EXPECT_EQ(capture.count(testCase.log), 2u) << "logged on every read";
        else
            EXPECT_TRUE(capture.messages().empty());
    }
}

TEST(AppleBluetoothHIDDeviceWrapper, ObjectOfTheGenericClassHasNoLevel)
{
    // The generic class passes isWellFormed on name and address alone, so even the Apple wrapper
    // accepts this object. Its 0.5 must still not be shown as a level.
    auto hid = FakeBluetoothHIDDevice::create({ .name = "K380", .addressString = address, .batteryPercent = 0.5f });
    auto wrapper = AppleBluetoothHIDDeviceWrapper::create(hid, "K380", address);
    ASSERT_TRUE(wrapper);

    platform::LogCapture capture;
    EXPECT_EQ(wrapper->batteryPercentLevel(), 0);
    EXPECT_TRUE(capture.contains("could not get hidDevice as AppleBluetoothHIDDevice"));
}

}
}
