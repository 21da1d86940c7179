/*
 * Drives the process's one provider over a scripted backend and a clock that the tests move by
 * hand, so that the 30-second reads and the 600-second removal period can be checked to the
 * second. Results are seen in the device list, the count of delegate calls, the captured log and
 * the tokens the fake was woken with. A test calls start() first, which also sets the call count
 * to zero, then attaches or detaches devices and lets the queued work run before it looks.
 */
#include "framework/sources/mobiledevice/MobileDeviceProvider.h"

#include "platform/dispatch/TestEnvironment.h"
#include "platform/foundation/PropertyList.h"
#include "platform/log/LogCapture.h"
#include "platform/mobiledevice/FakeMobileDeviceBackend.h"
#include "platform/mobiledevice/MobileDeviceBackendUsbmuxd.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

namespace ampora {
namespace {

using platform::seconds;

class RecordingDelegate final : public DeviceProviderDelegate {
public:
    void deviceProviderDidUpdateDeviceList(DeviceProvider&) override
    {
        ++calls;
        // Noted here and checked in TearDown(), so each test also proves that the delegate is not
        // called on the main queue.
        if (platform::DispatchQueue::main()->isCurrent())
            calledOnMain = true;
    }
    std::atomic<int> calls { 0 };
    std::atomic<bool> calledOnMain { false };
};

// The provider is one per process: each test starts it over a fresh fake backend and leaves it
// stopped with its removal period and timer chain run out, so the next test finds it as new.
class MobileDeviceProviderTest : public testing::Test {
protected:
    void SetUp() override
    {
        provider->setDelegate(delegate);
        std::filesystem::create_directories(home.path() / "Library/Preferences");
    }
    void TearDown() override
    {
        // Stopping first makes the pending 30-second timer fire without arming another. The 601
        // seconds then pass the end of any 600-second period, which clears leftover marks. The
        // delegate goes last, so a late call on the main queue would still be noticed.
        provider->stop();
        environment.advanceBy(seconds(601));
        provider->setDelegate({});
        EXPECT_FALSE(delegate->calledOnMain);
    }

    void start()
    {
        provider->start();
        // Lets the first timed read, which start() queues, finish; it calls the delegate even with
        // no devices, and that call must not count.
        environment.runUntilIdle();
        delegate->calls = 0;
    }

    std::shared_ptr<platform::ScriptedMobileDevice> phone(const std::string& identifier, int level = 50)
    {
        auto device = backend->addDevice(identifier);
        device->setReading("Phone " + identifier, "iPhone12,1", level, true, true);
        return device;
    }

    std::shared_ptr<MobileDevice> listed(const std::string& identifier)
    {
        for (const auto& device : provider->connectedDevices()) {
            // The list holds const base pointers; the casts give back the concrete type, so tests
            // can compare objects and read their values. An identifier that is not listed gives
            // null.
            if (device->identifier() == identifier)
                return std::const_pointer_cast<MobileDevice>(std::dynamic_pointer_cast<const MobileDevice>(device));
        }
        return nullptr;
    }

    void writeStoredTokens(platform::Value tokens)
    {
        // The same path that the provider reads, below the directory that HOME names during the
        // test.
        const auto path = home.path() / "Library/Preferences/com.apple.iTunes.plist";
        ASSERT_TRUE(platform::writePlistFile(path, platform::Value::Dictionary { { "MobileDeviceWakeupTokens", tokens } }, platform::PlistFormat::xml));
    }

    // Each stored token is a property list of its own, kept as data inside the preference file, so
    // it is serialized separately.
    static platform::Value::Data serialized(const platform::Value& value)
    {
        return *platform::serializePlist(value, platform::PlistFormat::binary);
    }

    platform::TemporaryDirectory home;
    // Member order matters here: the directory exists before its path goes into HOME, and the
    // backend before it is installed.
    platform::ScopedEnvironmentVariable homeVariable { "HOME", home.path().string() };
    platform::TestEnvironment environment;
    platform::LogCapture capture;
    std::shared_ptr<platform::FakeMobileDeviceBackend> backend = std::make_shared<platform::FakeMobileDeviceBackend>();
    platform::ScopedOverride<std::shared_ptr<platform::MobileDeviceBackend>> installed { platform::MobileDeviceBackend::backendOverride(), backend };
    std::shared_ptr<MobileDeviceProvider> provider = MobileDeviceProvider::shared();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(MobileDeviceProviderTest, ReconnectionWithin600SecondsKeepsTheDevice)
{
    start();
    auto device = phone("A");
    backend->attach(*device);
    environment.runUntilIdle();
    auto first = listed("A");
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isCharging());
    EXPECT_EQ(delegate->calls, 1);

    backend->detach(*device);
    // Half the removal period, so the device must still be listed.
    environment.advanceBy(seconds(300));
    EXPECT_FALSE(first->isCharging()) << "a disconnected device is not charging";
    EXPECT_EQ(listed("A"), first);

    backend->attach(*device);
    environment.runUntilIdle();
    auto second = listed("A");
    ASSERT_TRUE(second);
    // The test still holds the first object, so the new one cannot share its address by chance.
    EXPECT_NE(second, first) << "the object is replaced on reconnection";
    // The old period would have ended 300 seconds after the reconnection, so this goes well past
    // it.
    environment.advanceBy(seconds(600));
    EXPECT_EQ(listed("A"), second);
}

TEST_F(MobileDeviceProviderTest, DeviceNeverSeenAgainGoes600SecondsAfterTheFirstDisconnection)
{
    start();
    auto a = phone("A", 41);
    auto b = phone("B", 42);
    backend->attach(*a);
    backend->attach(*b);
    environment.advanceBy(seconds(5));
    backend->detach(*a);
    environment.advanceBy(seconds(300));
    backend->detach(*b);
    // A left at 5 seconds and B at 305; the clock now stands at 604, which is 599 after A and 299
    // after B.
    environment.advanceBy(seconds(299));

    ASSERT_EQ(provider->connectedDevices().size(), 2u);
    EXPECT_EQ(listed("A")->batteryPercentLevel(), 41) << "listed with its last level";
    EXPECT_FALSE(listed("A")->isCharging());

    // The clock goes from 604 to 606 seconds, between the timed reads at 600 and 630, so no read
    // can add a delegate call.
    const int callsBefore = delegate->calls;
    environment.advanceBy(seconds(2)); // the period of the burst ends at 600 s after A left
    EXPECT_TRUE(provider->connectedDevices().empty());
    EXPECT_EQ(delegate->calls, callsBefore) << "the removal tells no one";
    EXPECT_TRUE(capture.contains("garbage collected A"));
    EXPECT_TRUE(capture.contains("garbage collected B"));
}

TEST_F(MobileDeviceProviderTest, ConnectionOfAnotherDeviceCancelsThePendingRemoval)
{
    start();
    auto a = phone("A");
    auto b = phone("B");
    auto c = phone("C");
    backend->attach(*a);
    environment.advanceBy(seconds(5));
    backend->detach(*a);
    environment.advanceBy(seconds(100));
    backend->attach(*b);
    // A left at 5 seconds, so its period would have ended at 605; B's connection at 105 cancelled
    // it, and the clock now stands at 705.
    environment.advanceBy(seconds(600));
    EXPECT_TRUE(listed("A")) << "cancelled with B's connection";

    backend->attach(*c);
    // Starts a new period at 705 seconds that ends at 1305. A goes with it because its mark
    // outlived the cancellation; B was never marked.
    backend->detach(*c);
    environment.advanceBy(seconds(599));
    EXPECT_TRUE(listed("A"));
    environment.advanceBy(seconds(2));
    EXPECT_FALSE(listed("A")) << "dropped when a later period ends";
    EXPECT_FALSE(listed("C"));
    EXPECT_TRUE(listed("B"));
}

TEST_F(MobileDeviceProviderTest, DeviceStillAnsweringATimedReadIsKept)
{
    start();
    auto a = phone("A");
    backend->attach(*a);
    environment.advanceBy(seconds(5));
    // Sends the message without detaching, so the device still answers: the refresh on
    // disconnection sets charging again, and the timed read at 30 seconds removes the mark before
    // the period ends at 605.
    backend->send(*a, kAMDeviceNotificationMessageDisconnected); // left USB, still on the network
    environment.runUntilIdle();
    EXPECT_TRUE(listed("A")->isCharging()) << "its refresh gave fresh values";
    environment.advanceBy(seconds(700));
    EXPECT_TRUE(listed("A"));
}

TEST_F(MobileDeviceProviderTest, TimedReadsEvery30SecondsAfterTheLastEnded)
{
    start();
    auto a = phone("A", 10);
    backend->attach(*a);
    environment.runUntilIdle();
    // Taken after the connection, which makes connect calls of its own, so the later difference
    // covers timed reads only.
    const size_t connections = a->callCount(platform::ScriptedMobileDevice::Call::connect);
    a->setValue("com.apple.mobile.battery", "BatteryCurrentCapacity", 11);
    environment.advanceBy(seconds(29));
    EXPECT_EQ(listed("A")->batteryPercentLevel(), 10);
    environment.advanceBy(seconds(1));
    EXPECT_EQ(listed("A")->batteryPercentLevel(), 11);
    EXPECT_EQ(delegate->calls, 2) << "the connection and the timed read";
    environment.advanceBy(seconds(60));
    // The clock has moved 29 + 1 + 60 = 90 seconds, which makes three timed reads with two connect
    // calls each.
    EXPECT_EQ(a->callCount(platform::ScriptedMobileDevice::Call::connect), connections + 3 * 2) << "connect, and connect again to disconnect";

    // An empty value makes the next read, at 120 seconds, fail as a whole.
    a->setValue(std::nullopt, "DeviceName", platform::Value());
    environment.advanceBy(seconds(30));
    EXPECT_EQ(listed("A")->deviceName(), "Phone A") << "a failed timed read keeps the values";
}

TEST_F(MobileDeviceProviderTest, ConnectionOfAnUnreadableDeviceTellsTheDelegateOnly)
{
    start();
    auto a = phone("A");
    // Without this value no device object can be made, so the list stays empty while the
    // connection is still reported.
    a->setValue(std::nullopt, "ProductType", platform::Value());
    backend->attach(*a);
    environment.runUntilIdle();
    EXPECT_TRUE(provider->connectedDevices().empty());
    EXPECT_EQ(delegate->calls, 1);
}

TEST_F(MobileDeviceProviderTest, OtherMessagesTellNoOne)
{
    start();
    auto a = phone("A");
    backend->endSubscription(*a);
    backend->send(*a, 9);
    // A device without an identifier is turned away before anything is queued.
    auto anonymous = backend->addDevice(std::nullopt);
    backend->attach(*anonymous);
    environment.runUntilIdle();
    EXPECT_EQ(delegate->calls, 0);
    EXPECT_TRUE(provider->connectedDevices().empty());
    EXPECT_TRUE(capture.contains("did unsubscribe: A"));
    EXPECT_TRUE(capture.contains("unhandled notification message type: 9"));
    EXPECT_TRUE(capture.contains("could not get identifier from device"));
}

TEST_F(MobileDeviceProviderTest, WithoutStoredTokensNothingIsWoken)
{
    start();
    // The first of the three counts comes from start(), which tries to wake devices itself.
    EXPECT_EQ(capture.count("could not get mobile device wake-up token from disk"), 1u);
    auto a = phone("A");
    a->setToken(platform::Value::Dictionary { { "device", 1 } });
    backend->attach(*a);
    environment.runUntilIdle();
    provider->wakeUpDevices();
    EXPECT_EQ(capture.count("could not get mobile device wake-up token from disk"), 2u);
    EXPECT_TRUE(backend->wakeups().empty()) << "not even with the devices' own tokens";

    // Entry a is a good token, but b is not data, so the set is refused as a whole and a is not
    // used either.
    writeStoredTokens(platform::Value::Dictionary { { "a", serialized(platform::Value::Dictionary {}) }, { "b", "not data" } });
    provider->wakeUpDevices();
    EXPECT_EQ(capture.count("could not get mobile device wake-up token from disk"), 3u);
    EXPECT_TRUE(backend->wakeups().empty());
}

TEST_F(MobileDeviceProviderTest, WakeUpUsesStoredTokensThenDeviceTokens)
{
    const platform::Value::Dictionary first { { "token", 1 } };
    const platform::Value::Dictionary second { { "token", 2 } };
    const platform::Value::Dictionary own { { "device", 3 } };
    start();
    auto a = phone("A");
    a->setToken(own);
    backend->attach(*a);
    environment.runUntilIdle();
    // Written after start(), whose own attempt therefore found no file and woke nothing; the three
    // wake-ups below all come from one call.
    writeStoredTokens(platform::Value::Dictionary { { "1", serialized(first) }, { "2", serialized(second) } });
    capture.clear();

    provider->wakeUpDevices();
    EXPECT_TRUE(capture.contains("waking up device using iTunes token (idx: 0)"));
    EXPECT_TRUE(capture.contains("did wake up device using iTunes token (idx: 1)"));
    EXPECT_TRUE(capture.contains("waking up device using device token (idx: 0)"));
    // Two stored tokens use indices 0 and 1; the device token is counted from 0 again under its
    // own wording.
    EXPECT_FALSE(capture.contains("iTunes token (idx: 2)"));
    auto woken = backend->wakeups();
    ASSERT_EQ(woken.size(), 3u);
    // Searched without regard to order, because the wake-ups run concurrently.
    for (const auto& token : { first, second, own })
        EXPECT_NE(std::find(woken.begin(), woken.end(), token), woken.end());
}

TEST_F(MobileDeviceProviderTest, MalformedStoredTokensAreLoggedAndSkipped)
{
    start();
    // All three are data, so the set is accepted and each token is judged alone: the first does
    // not parse, the second holds an array, and only the third reaches the backend.
    writeStoredTokens(platform::Value::Dictionary {
        { "1", platform::Value::Data { 'x', 'y' } },
        { "2", serialized(platform::Value::Array { 1 }) },
        { "3", serialized(platform::Value::Dictionary { { "ok", true } }) } });
    provider->wakeUpDevices();
    EXPECT_TRUE(capture.contains("error deserializing wake-up token: The operation couldn’t be completed."));
    EXPECT_TRUE(capture.contains("bad token format: [1]"));
    const std::vector<platform::Value::Dictionary> expected { { { "ok", true } } };
    EXPECT_EQ(backend->wakeups(), expected);
}

TEST_F(MobileDeviceProviderTest, StopForgetsDevicesAndEndsTheTimerChain)
{
    start();
    auto a = phone("A");
    backend->attach(*a);
    environment.runUntilIdle();
    provider->stop();
    EXPECT_TRUE(provider->connectedDevices().empty());
    // The disconnection fails here, yet the list is empty: stop() catches the error and clears the
    // table all the same.
    EXPECT_TRUE(capture.contains("failed to disconnect from device A: "));

    const size_t updates = capture.count("performing timer based update");
    // Room for four periods; the timer armed before stop() fires once and finds the flag set.
    environment.advanceBy(seconds(120));
    EXPECT_EQ(capture.count("performing timer based update"), updates) << "the next firing does nothing and schedules nothing";

    backend->attach(*a);
    environment.runUntilIdle();
    EXPECT_TRUE(listed("A")) << "notifications are still handled after stop";
}

using MobileDeviceProviderDeathTest = MobileDeviceProviderTest;

TEST_F(MobileDeviceProviderDeathTest, NullRecordStopsTheProcess)
{
    // This style runs the test again in a new process up to the death statement, instead of only
    // forking one that already has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    start();
    EXPECT_DEATH(backend->sendNullRecord(), "nil notification in AMDeviceNotificationSubscribe callback");
}

// With no mux daemon (as on CI) the real backend reports nothing, says so once and never blocks
// the source.
TEST_F(MobileDeviceProviderTest, RealBackendWithoutDaemonReportsNoDevice)
{
    platform::ScopedEnvironmentVariable address("USBMUXD_SOCKET_ADDRESS", "UNIX:/nonexistent/usbmuxd");
    // Replaces the fixture's fake before start(), so the subscription goes to the real backend.
    platform::ScopedOverride real(platform::MobileDeviceBackend::backendOverride(), platform::MobileDeviceBackendUsbmuxd::shared());
    start();
    // Covers the timed reads at 0, 30 and 60 seconds, hence at least three log lines below.
    environment.advanceBy(seconds(65));
    EXPECT_TRUE(provider->connectedDevices().empty());
    EXPECT_EQ(capture.count("no usbmuxd at UNIX:/nonexistent/usbmuxd"), 1u);
    EXPECT_GE(capture.count("performing timer based update"), 3u);
}

}
}
