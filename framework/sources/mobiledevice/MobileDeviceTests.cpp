/*
 * Drives MobileDevice against a scripted phone, so the test chooses the values and statuses the
 * device reports. A test adds a phone to the fixture's backend, creates a MobileDevice from it on
 * a queue other than the main one, changes the script and refreshes, then compares the stored
 * values, the captured log and the phone's call counts. A failure is scripted after creation,
 * except where creation itself is under test, because creation already connects and reads.
 * Backend, log capture and queue belong to the fixture and last for one test.
 */
#include "framework/sources/mobiledevice/MobileDevice.h"

#include "framework/catalogue/ProductCentral.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/log/LogCapture.h"
#include "platform/mobiledevice/FakeMobileDeviceBackend.h"

#include <gtest/gtest.h>

namespace ampora {
namespace {

using Call = platform::ScriptedMobileDevice::Call;

const std::string battery = "com.apple.mobile.battery";
// Logged when a needed value is missing or has the wrong type. It ends in `error 1`, whereas a
// failed call's status is described with `error 0` in OperationsThrowTheStatus.
const std::string unavailableText = "did encounter error updating device values: The operation couldn’t be completed. "
                                    "(AmporaKit.MobileDevice.MobileDeviceError error 1.)";

class MobileDeviceTest : public testing::Test {
protected:
    // Gives a phone with every value a read needs but no token, so creation succeeds and logs a
    // token error unless the test sets one.
    std::shared_ptr<platform::ScriptedMobileDevice> readablePhone(const std::string& identifier = "UDID-1")
    {
        auto phone = backend->addDevice(identifier);
        phone->setReading("Phone", "iPhone12,1", 57, false, false);
        return phone;
    }

    // Device input and output must not run on the main queue (the test's thread).
    template <typename Work>
    void offMain(Work work)
    {
        // Callers capture locals by reference and read them right after offMain returns, so the
        // work must have finished by the time runUntilIdle comes back.
        queue->async(work);
        environment.runUntilIdle();
    }

    // Returns an empty pointer when creation fails, so tests assert on the result before using it.
    std::shared_ptr<MobileDevice> created(const std::shared_ptr<platform::ScriptedMobileDevice>& phone)
    {
        std::shared_ptr<MobileDevice> device;
        offMain([&] { device = MobileDevice::create(phone.get()); });
        return device;
    }

    // Declaration order matters: `installed` is initialised from `backend`, so `backend` has to
    // come first. Destruction runs the other way, which drops the queue and the override before
    // the backend, the log capture and the environment.
    platform::TestEnvironment environment;
    platform::LogCapture capture;
    std::shared_ptr<platform::FakeMobileDeviceBackend> backend = std::make_shared<platform::FakeMobileDeviceBackend>();
    platform::ScopedOverride<std::shared_ptr<platform::MobileDeviceBackend>> installed { platform::MobileDeviceBackend::backendOverride(), backend };
    std::shared_ptr<platform::DispatchQueue> queue = platform::DispatchQueue::create("test.device-io");
};

using MobileDeviceDeathTest = MobileDeviceTest;

TEST_F(MobileDeviceTest, CreationReadsOnceAndClosesAgain)
{
    auto phone = readablePhone();
    // The token has to be scripted before creation, which is when it is fetched.
    phone->setToken(platform::Value::Dictionary { { "token", 1 } });
    auto device = created(phone);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->identifier(), "UDID-1");
    EXPECT_EQ(device->deviceName(), "Phone");
    EXPECT_EQ(device->batteryPercentLevel(), 57);
    EXPECT_FALSE(device->isCharging());
    EXPECT_EQ(device->productType(), "iPhone12,1");
    EXPECT_EQ(device->type(), DeviceType::mobileDevice);
    EXPECT_EQ(device->token(), (platform::Value::Dictionary { { "token", 1 } }));
    EXPECT_TRUE(capture.contains("did create device token for device UDID-1"));
    EXPECT_TRUE(capture.contains("connecting to device "));
    // Creation cleans up after itself: once the values are read, both the session and the
    // connection are closed.
    EXPECT_FALSE(phone->isConnected());
    EXPECT_FALSE(phone->hasSession());
}

TEST_F(MobileDeviceTest, CreationFailures)
{
    auto tokenless = created(readablePhone("NO-TOKEN"));
    ASSERT_TRUE(tokenless) << "a device without a token is still made";
    EXPECT_EQ(tokenless->token(), std::nullopt);
    EXPECT_TRUE(capture.contains("error creating device token for device NO-TOKEN"));

    // A phone without an identifier is refused before any connection is tried, which the connect
    // count of 0 below proves.
    auto anonymous = backend->addDevice(std::nullopt);
    EXPECT_FALSE(created(anonymous));
    EXPECT_TRUE(capture.contains("could not get identifier for device 0x"));
    EXPECT_EQ(anonymous->callCount(Call::connect), 0u);

    auto unreadable = readablePhone("UNREADABLE");
    // An empty product type makes the first read fail, and unlike a missing token that prevents
    // creation.
    unreadable->setValue(std::nullopt, "ProductType", platform::Value());
    EXPECT_FALSE(created(unreadable));
}

TEST_F(MobileDeviceTest, ChargingComesFromEitherFlag)
{
    struct Case {
        platform::Value batteryIsCharging;
        platform::Value externalConnected;
        std::optional<bool> expected; // none: the read fails
    };
    // Both flags must be present and Boolean before they are combined with "or". A `true` beside a
    // missing flag therefore still fails the read, and the integer 1 is not accepted as `true`.
    const Case cases[] = {
        { false, false, false },
        { true, false, true },
        { false, true, true },
        { true, true, true },
        { true, platform::Value(), std::nullopt },
        { platform::Value(), true, std::nullopt },
        { 1, false, std::nullopt },
    };
    auto phone = readablePhone();
    auto device = created(phone);
    ASSERT_TRUE(device);
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.batteryIsCharging.description() + "/" + testCase.externalConnected.description());
        // Each round first returns the phone and the stored values to a known state, so a value
        // left from the previous case cannot pass for a result of this one.
        phone->setReading("Phone", "iPhone12,1", 57, false, false);
        offMain([&] { device->refresh(); });
        phone->setValue(battery, "BatteryIsCharging", testCase.batteryIsCharging);
        phone->setValue(battery, "ExternalConnected", testCase.externalConnected);
        // The new name is readable in every case, so it shows whether the read was stored:
        // "Renamed" after a success, "Phone" after a failure.
        phone->setValue(std::nullopt, "DeviceName", "Renamed");
        bool refreshed = false;
        offMain([&] { refreshed = device->refresh(); });
        EXPECT_EQ(refreshed, testCase.expected.has_value());
        // For a failing case the expected `false` is the value stored by the reset refresh, not
        // one computed from the flags.
        EXPECT_EQ(device->isCharging(), testCase.expected.value_or(false));
        EXPECT_EQ(device->deviceName(), testCase.expected ? "Renamed" : "Phone") << "nothing is stored from a failed read";
    }
}

TEST_F(MobileDeviceTest, ReadFailuresStoreNothing)
{
    // One value to spoil: `domain` is none for the name and the product type, and the battery
    // domain for the level.
    struct Case {
        const char* name;
        std::optional<std::string> domain;
        std::string key;
        platform::Value value;
    };
    const Case cases[] = {
        { "name is a number", std::nullopt, "DeviceName", 7 },
        { "no name", std::nullopt, "DeviceName", platform::Value() },
        { "no level", battery, "BatteryCurrentCapacity", platform::Value() },
        { "level is text", battery, "BatteryCurrentCapacity", "57" },
        { "level beyond any integer", battery, "BatteryCurrentCapacity", 1e300 },
        { "no product type", std::nullopt, "ProductType", platform::Value() },
        { "product type is a number", std::nullopt, "ProductType", 12 },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto phone = readablePhone();
        auto device = created(phone);
        ASSERT_TRUE(device);
        // All values change first and then one is spoiled. In "no level", for example, "Other" and
        // "iPad8,1" are perfectly readable, yet the device must keep "Phone", 57 and "iPhone12,1",
        // so nothing may be stored before the whole read has succeeded.
        phone->setReading("Other", "iPad8,1", 12, true, true);
        phone->setValue(testCase.domain, testCase.key, testCase.value);
        // Clearing here limits the count below to the messages of this one refresh.
        capture.clear();
        // Starts as true so that a refresh that never ran would fail the test as well.
        bool refreshed = true;
        offMain([&] { refreshed = device->refresh(); });
        EXPECT_FALSE(refreshed);
        EXPECT_EQ(capture.count(unavailableText), 1u);
        EXPECT_EQ(device->deviceName(), "Phone");
        EXPECT_EQ(device->batteryPercentLevel(), 57);
        EXPECT_EQ(device->productType(), "iPhone12,1");
        EXPECT_TRUE(phone->hasSession()) << "a failed read leaves the session open";
    }
}

TEST_F(MobileDeviceTest, LevelIsTakenAsItIs)
{
    struct Case {
        platform::Value value;
        std::uint16_t expected;
    };
    // The level is narrowed to 16 bits without being limited to 100: 250 stays 250, 57.9 is cut to
    // 57, and 65537 wraps to 65537 - 65536 = 1.
    const Case cases[] = { { 57, 57 }, { 0, 0 }, { 250, 250 }, { 57.9, 57 }, { 65537, 1 } };
    auto phone = readablePhone();
    auto device = created(phone);
    ASSERT_TRUE(device);
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.value.description());
        phone->setValue(battery, "BatteryCurrentCapacity", testCase.value);
        bool refreshed = false;
        offMain([&] { refreshed = device->refresh(); });
        EXPECT_TRUE(refreshed);
        EXPECT_EQ(device->batteryPercentLevel(), testCase.expected);
    }
}

TEST_F(MobileDeviceTest, RefreshStepsStopAtTheFirstFailure)
{
    auto phone = readablePhone();
    auto device = created(phone);
    ASSERT_TRUE(device);
    bool refreshed = false;

    // The new level of 40 shows that the values are stored even though closing the session fails
    // afterwards.
    phone->setReading("Phone", "iPhone12,1", 40, false, false);
    phone->setStatus(Call::stopSession, 0xE8000010);
    offMain([&] { refreshed = device->refresh(); });
    EXPECT_TRUE(refreshed) << "a failed disconnection is dropped";
    EXPECT_EQ(device->batteryPercentLevel(), 40);
    EXPECT_TRUE(capture.contains("error stopping session: "));
    // Stopping works again, and the explicit disconnect closes what the failed stop left behind,
    // so the next step starts from a closed connection.
    phone->setStatus(Call::stopSession, kAMStatusSuccess);
    offMain([&] { device->disconnect(); });

    phone->setStatus(Call::startSession, 0xE800021D);
    // Creation and the first refresh have already read values, so only a comparison with this
    // earlier count shows that no further read happened.
    const size_t readsBefore = phone->callCount(Call::copyValue);
    offMain([&] { refreshed = device->refresh(); });
    EXPECT_FALSE(refreshed);
    EXPECT_TRUE(capture.contains("error starting session: "));
    EXPECT_TRUE(phone->isConnected()) << "a failed session start leaves the connection open";
    EXPECT_EQ(phone->callCount(Call::copyValue), readsBefore);

    // The session start is still scripted to fail, but connecting comes first. The unchanged
    // startSession count shows that the refresh stopped there.
    phone->setStatus(Call::connect, 0xE8000103);
    const size_t sessionsBefore = phone->callCount(Call::startSession);
    offMain([&] { refreshed = device->refresh(); });
    EXPECT_FALSE(refreshed);
    EXPECT_TRUE(capture.contains("error connecting: "));
    EXPECT_EQ(phone->callCount(Call::startSession), sessionsBefore);
}

TEST_F(MobileDeviceTest, OperationsThrowTheStatus)
{
    auto phone = readablePhone();
    auto device = created(phone);
    ASSERT_TRUE(device);
    // Set after creation, which needs a working connect itself.
    phone->setStatus(Call::connect, 0xE8000103);
    std::optional<MobileDevice::MobileDeviceError> error;
    // The exception is caught inside the work, where it is thrown, and copied out so that the
    // test's thread can inspect it.
    offMain([&] {
        try {
            device->connect();
        } catch (const MobileDevice::MobileDeviceError& thrown) {
            error = thrown;
        }
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), MobileDeviceError::Case::error);
    EXPECT_EQ(error->status(), 0xE8000103u);
    EXPECT_EQ(error->localizedDescription(), "The operation couldn’t be completed. (AmporaKit.MobileDevice.MobileDeviceError error 0.)");
}

TEST_F(MobileDeviceTest, PictureFollowsTheLastReadProductType)
{
    auto phone = readablePhone();
    auto device = created(phone);
    ASSERT_TRUE(device);
    auto& central = ProductCentral::shared();
    EXPECT_EQ(device->icon(), central.deviceImage(deviceImageKind("iPhone12,1")));

    // A product type without a picture of its own gives the unknown image. The picture is not
    // fixed at creation but follows the refreshed value.
    phone->setValue(std::nullopt, "ProductType", "iPhone99,9");
    offMain([&] { device->refresh(); });
    EXPECT_EQ(device->icon(), central.deviceImage(DeviceImageKind::unknown));
    // Guards the check above: if both kinds shared one image, it would prove nothing.
    EXPECT_NE(device->icon(), central.deviceImage(deviceImageKind("iPhone12,1")));
}

TEST_F(MobileDeviceTest, EqualityAndHashUseTheIdentifier)
{
    auto first = created(readablePhone("SAME"));
    auto otherPhone = readablePhone("SAME");
    // Name, product type and battery values all differ from the first phone's, leaving the
    // identifier as the only thing the two have in common.
    otherPhone->setReading("Another name", "iPad8,1", 3, true, true);
    auto second = created(otherPhone);
    auto third = created(readablePhone("OTHER"));
    ASSERT_TRUE(first && second && third);
    EXPECT_TRUE(*first == *second);
    EXPECT_FALSE(*first == *third);
    EXPECT_EQ(std::hash<MobileDevice>()(*first), std::hash<MobileDevice>()(*second));
}

TEST_F(MobileDeviceDeathTest, RefreshOnTheMainQueueStopsTheProcess)
{
    // In this style the child process runs the test again from its start up to the death
    // statement, instead of carrying on from a fork of a process that may already have queue
    // threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto device = created(readablePhone());
    ASSERT_TRUE(device);
    // Called directly rather than through offMain, so it runs on the test's thread, which counts
    // as the main queue.
    EXPECT_DEATH(device->refresh(), "must not be called on the main queue");
}

}
}
