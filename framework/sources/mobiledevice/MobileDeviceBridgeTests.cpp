/*
 * Checks the bridge helpers from two sides: records laid out by hand for the readers, and a fake
 * backend for the token calls. The fixture installs a new fake for each test, which scripts
 * statuses and tokens and keeps the tokens it was woken with, in call order.
 */
#include "framework/sources/mobiledevice/MobileDeviceBridge.h"

#include "platform/mobiledevice/FakeMobileDeviceBackend.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Builds a record byte by byte, the way the framework lays it out.
AMDeviceNotification recordWithBytes(uintptr_t device, uint32_t message, uint32_t padding, uintptr_t subscription)
{
    AMDeviceNotification record;
    auto* bytes = reinterpret_cast<unsigned char*>(&record);
    // The four copies fill bytes 0 to 23 without a gap, so the readers never meet an uninitialised
    // byte.
    std::memcpy(bytes + 0, &device, 8);
    std::memcpy(bytes + 8, &message, 4);
    std::memcpy(bytes + 12, &padding, 4);
    std::memcpy(bytes + 16, &subscription, 8);
    return record;
}

TEST(MobileDeviceBridge, RecordReadersReadTheirPositions)
{
    struct Case {
        uint32_t message;
        uint32_t padding;
    };
    // Message and padding differ in every row, so a reader that took the message from byte 12
    // would fail each time: the second row would give 0xFFFFFFFF, not 2.
    const Case cases[] = { { 1, 0 }, { 2, 0xFFFFFFFF }, { 3, 0x12345678 }, { 0xFFFFFFFF, 0 } };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.message);
        auto record = recordWithBytes(0x1000, testCase.message, testCase.padding, 0x2000);
        EXPECT_EQ(AMX_getMessage(&record), testCase.message);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(AMX_getDevice(&record)), 0x1000u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(AMX_getSubscription(&record)), 0x2000u);
    }
}

class MobileDeviceBridgeTokens : public testing::Test {
protected:
    std::shared_ptr<platform::FakeMobileDeviceBackend> backend = std::make_shared<platform::FakeMobileDeviceBackend>();
    // Comes after the backend because members are initialised in this order and it needs the
    // pointer already made.
    platform::ScopedOverride<std::shared_ptr<platform::MobileDeviceBackend>> installed { platform::MobileDeviceBackend::backendOverride(), backend };
};

TEST_F(MobileDeviceBridgeTokens, WakeUpPassesACopyAndReturnsTheStatus)
{
    EXPECT_EQ(AMX_AMDeviceWakeupUsingToken({}), kAMStatusSuccess);
    const platform::Value::Dictionary token { { "a", 1 }, { "b", platform::Value::Data { 1, 2 } } };
    backend->setWakeupStatus(0xE8000099);
    EXPECT_EQ(AMX_AMDeviceWakeupUsingToken(token), 0xE8000099u);
    ASSERT_EQ(backend->wakeups().size(), 2u);
    EXPECT_TRUE(backend->wakeups()[0].empty()) << "an empty token still reaches the framework";
    EXPECT_EQ(backend->wakeups()[1], token);
}

TEST_F(MobileDeviceBridgeTokens, CreateGivesTheFrameworksTokenOrNone)
{
    auto device = backend->addDevice("UDID");
    EXPECT_EQ(AMX_AMDeviceCreateWakeupToken(device.get()), std::nullopt);
    device->setToken(platform::Value::Dictionary { { "t", "x" } });
    EXPECT_EQ(AMX_AMDeviceCreateWakeupToken(device.get()), (platform::Value::Dictionary { { "t", "x" } }));
    // The token set above stays in place, so the missing result comes from the failed call alone.
    device->setStatus(platform::ScriptedMobileDevice::Call::createWakeupToken, 0xE8000001);
    EXPECT_EQ(AMX_AMDeviceCreateWakeupToken(device.get()), std::nullopt);
    EXPECT_EQ(AMX_AMDeviceCreateWakeupToken(nullptr), std::nullopt);
}

}
