/*
 * Drives a ConnectionCenter through refreshes of a fake device source and checks what comes out:
 * the preference entries written, the notifications delivered, the widget reloads and the replies
 * to clients. A typical test sets a device list, runs refreshDevices and drains the main queue, so
 * its expectations read a settled state. What one refresh saw is the baseline for the next, so
 * rules about change need two refreshes, a first list and then a changed one. Time comes from the
 * test environment's clock, which lets the throttle and the pacing interval be tested with exact
 * figures.
 */
#include "helper/service/ConnectionCenter.h"

#include "framework/model/FakeDevice.h"
#include "framework/observer/FakeDeviceProvider.h"
#include "framework/preferences/SuiteDefaults.h"
#include "framework/xpc/ConnectionConfiguration.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/log/LogCapture.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"
#include "platform/usernotifications/NotificationRecorder.h"
#include "platform/widgetkit/WidgetReloadRecorder.h"
#include "platform/xpc/XPCConnection.h"
#include "platform/xpc/XPCListener.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <thread>
#include <unistd.h>

namespace ampora {
namespace {

// A plain copy of the six fields of a preference entry, so that expected entries can be written as
// literals. The defaults are what the merge gives a new plain device, including sort order 4, so {
// "kb", "Keyboard" } alone is a complete expectation.
struct Entry {
    std::string identifier;
    std::string name;
    bool notificationsEnabled = true;
    bool isVisible = true;
    double percentage = 20.0;
    uint64_t sortOrder = 4;
};

// The three named arguments overwrite whatever the extra fields hold for them, so one Fields value
// can serve several devices and supplies only the rest, such as type, charging state or original
// identifier.
std::shared_ptr<const Device> device(std::string identifier, std::string name, uint16_t level, FakeDevice::Fields more = {})
{
    more.identifier = std::move(identifier);
    more.deviceName = std::move(name);
    more.batteryPercentLevel = level;
    return FakeDevice::create(std::move(more));
}

// A device whose level its source changes in place, as the real sources do.
class LiveDevice final : public Device {
public:
    explicit LiveDevice(uint16_t level)
        : m_level(level)
    {
    }
    // Apart from the level the members answer with constants, so a difference between two
    // refreshes of this device can only come from the level.
    std::string identifier() const override { return "live"; }
    std::string deviceName() const override { return "Phone"; }
    std::uint16_t batteryPercentLevel() const override { return m_level; }
    bool isCharging() const override { return false; }
    std::shared_ptr<const platform::Image> icon() const override { return nullptr; }
    DeviceType type() const override { return DeviceType::mobileDevice; }
    // Public so that a test can set it between refreshes while the provider goes on holding the
    // same object.
    std::atomic<uint16_t> m_level;
};

// Counts the update callbacks of the preferences centre, which the tests read as the number of
// writes a refresh made.
class CountingDelegate : public PreferencesCenterDelegate {
public:
    void preferencesCenterDidUpdate() override { ++calls; }
    std::atomic<int> calls { 0 };
};

// A connection centre on a fake source, in a private home, on the mock clock.
class ConnectionCenterTest : public testing::Test {
protected:
    // The final drain runs whatever creating the centre queued on the main queue, so a test begins
    // with that work done and not mixed into its own first refresh.
    void SetUp() override
    {
        m_preferencesCenter = PreferencesCenter::create(SuiteDefaults::suiteDefaults(), std::nullopt);
        m_deviceObserver = DeviceObserver::create();
        m_center = ConnectionCenter::create(m_preferencesCenter, m_deviceObserver, { m_provider }, std::nullopt);
        m_preferencesCenter->setDelegate(m_writes);
        m_environment.runUntilIdle();
    }

    // Resets the count after its own write, so that an expectation on calls covers only the
    // refreshes that follow.
    void store(const std::vector<Entry>& entries)
    {
        PreferenceEntryList list;
        for (auto& entry : entries)
            list.push_back(std::make_shared<PreferenceEntry>(entry.identifier, entry.name, entry.notificationsEnabled, entry.isVisible, entry.percentage, entry.sortOrder));
        m_preferencesCenter->setDevicePreferenceEntries(list);
        m_writes->calls = 0;
    }

    // Keeps the order in which the preferences centre returns the entries, because expectEntries
    // compares index by index and so checks the sorting too.
    std::vector<Entry> stored() const
    {
        std::vector<Entry> entries;
        for (auto& entry : m_preferencesCenter->devicePreferenceEntries())
            entries.push_back({ entry->deviceIdentifier(), entry->deviceName(), entry->notificationsEnabled(), entry->isVisible(), entry->notificationPercentage(), entry->sortOrder() });
        return entries;
    }

    // One refresh of the observer with these devices.
    void refresh(DeviceList devices)
    {
        m_provider->setDevices(std::move(devices));
        // Calls the centre directly instead of reporting through the observer, so the pacing
        // interval does not delay it. The drain afterwards runs what the refresh left on the main
        // queue.
        m_center->refreshDevices(*m_deviceObserver);
        m_environment.runUntilIdle();
    }

    // The keyboard falls from above its threshold to below it.
    void keyboardCrossing()
    {
        // 30 is above the default threshold of 20 and 10 is below it. The first refresh also lifts
        // the recorded level again, so a repeated call makes a new crossing although the call
        // before it ended at 10.
        refresh({ device("kb", "Keyboard", 30) });
        refresh({ device("kb", "Keyboard", 10) });
    }

    size_t notificationCount() const { return m_notifications.delivered().size(); }

    // The order of the members matters. Both variables take their value from the temporary folder,
    // so it has to be constructed first, and since members are destroyed in reverse, the centre
    // goes away before the environment, the log capture and the recorders.
    platform::TemporaryDirectory m_home;
    platform::ScopedEnvironmentVariable m_homeVariable { "HOME", m_home.path().string() };
    platform::ScopedEnvironmentVariable m_runtimeVariable { "XDG_RUNTIME_DIR", m_home.path().string() };
    platform::TestEnvironment m_environment;
    platform::LogCapture m_log;
    platform::NotificationRecorder m_notifications;
    platform::WidgetReloadRecorder m_widgetReloads;
    // Held by the fixture as well, so that tests can change its list after the centre was created
    // with it.
    std::shared_ptr<FakeDeviceProvider> m_provider = std::make_shared<FakeDeviceProvider>();
    std::shared_ptr<CountingDelegate> m_writes = std::make_shared<CountingDelegate>();
    std::shared_ptr<PreferencesCenter> m_preferencesCenter;
    std::shared_ptr<DeviceObserver> m_deviceObserver;
    std::shared_ptr<ConnectionCenter> m_center;
};

void expectEntries(const std::vector<Entry>& actual, const std::vector<Entry>& expected)
{
    // On a size mismatch this leaves only expectEntries, which keeps the loop from indexing past
    // the end; the calling test goes on with its next case.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t index = 0; index < expected.size(); ++index) {
        SCOPED_TRACE(expected[index].identifier);
        EXPECT_EQ(actual[index].identifier, expected[index].identifier);
        EXPECT_EQ(actual[index].name, expected[index].name);
        EXPECT_EQ(actual[index].notificationsEnabled, expected[index].notificationsEnabled);
        EXPECT_EQ(actual[index].isVisible, expected[index].isVisible);
        // Exact comparison works because the percentages in the tables are whole numbers. A NaN
        // would not even equal itself, so it could not be expected here.
        EXPECT_EQ(actual[index].percentage, expected[index].percentage);
        EXPECT_EQ(actual[index].sortOrder, expected[index].sortOrder);
    }
}

TEST_F(ConnectionCenterTest, StartsTheSourcesAndAsksForNotificationPermission)
{
    // No refresh has run at this point, so all three expectations concern what creating the centre
    // and draining the queue in SetUp did.
    EXPECT_EQ(m_provider->startCount, 1);
    EXPECT_EQ(m_deviceObserver->delegate(), m_center);
    EXPECT_EQ(m_notifications.authorizationRequests(), std::vector<uint32_t> { 38 });
}

TEST_F(ConnectionCenterTest, PreferenceMerge)
{
    // Two components of one product: their own identifiers and names differ, while the original
    // ones are the same. Their type is what gives the shared entry sort order 2 in the expected
    // list, where plain devices have 4.
    const auto budsLeft = device("buds-L", "Buds Left", 50, { .type = DeviceType::bleDevice, .originalIdentifier = "buds", .originalDeviceName = "Buds" });
    const auto budsRight = device("buds-R", "Buds Right", 60, { .type = DeviceType::bleDevice, .originalIdentifier = "buds", .originalDeviceName = "Buds" });
    struct Case {
        const char* name;
        std::vector<Entry> before;
        DeviceList devices;
        std::vector<Entry> after;
    };
    // With absent devices, the laptop comes first with order 0 and the mouse second with 3; the
    // keyboard and Zed share 4, so the name decides and Keyboard precedes Zed. In the last case
    // the stored 9 gives way to the device's 4, and the other settings stay.
    const Case cases[] = {
        { "a new device gets the defaults", {}, { device("kb", "Keyboard", 50) }, { { "kb", "Keyboard" } } },
        { "a renamed device keeps its settings", { { "kb", "Old", false, false, 35 } }, { device("kb", "Keyboard", 50) }, { { "kb", "Keyboard", false, false, 35 } } },
        { "components share the first one's entry", {}, { budsLeft, budsRight }, { { "buds", "Buds", true, true, 20, 2 } } },
        { "entries of absent devices stay, sorted by order then name",
            { { "zz", "Zed", false, true, 10, 4 }, { "mouse", "Mouse", true, false, 20, 3 } },
            { device("kb", "Keyboard", 50), device("mac", "Laptop", 80, { .type = DeviceType::mac }) },
            { { "mac", "Laptop", true, true, 20, 0 }, { "mouse", "Mouse", true, false, 20, 3 }, { "kb", "Keyboard" }, { "zz", "Zed", false, true, 10, 4 } } },
        { "a stored identifier twice keeps the first", { { "zz", "Zed", false }, { "zz", "Zed", true } }, {}, { { "zz", "Zed", false } } },
        { "the device's sort order wins over the stored one", { { "kb", "Keyboard", true, true, 20, 9 } }, { device("kb", "Keyboard", 50) }, { { "kb", "Keyboard" } } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Replaces the entries left by the case before, so the cases do not depend on their order.
        store(testCase.before);
        refresh(testCase.devices);
        expectEntries(stored(), testCase.after);
        // Each case is built so that the merged list differs from the stored one, and the whole
        // list goes out in a single write, however many entries changed.
        EXPECT_EQ(m_writes->calls, 1);
    }
}

TEST_F(ConnectionCenterTest, AnUnchangedListWritesNothingNotifiesNothingAndReloadsNothing)
{
    // First seen at 15, which is below the default threshold of 20, so this one refresh writes the
    // new entry, notifies and reloads the widget.
    refresh({ device("kb", "Keyboard", 15) });
    EXPECT_EQ(m_writes->calls, 1);
    EXPECT_EQ(notificationCount(), 1u);
    EXPECT_EQ(m_widgetReloads.reloadedKinds(), std::vector<std::string> { "app.ampora.Ampora.AmporaWidget" });

    m_writes->calls = 0;
    m_widgetReloads.clear();
    // A new object with the same values, which shows that devices are compared by content and not
    // by pointer.
    refresh({ device("kb", "Keyboard", 15) });
    EXPECT_EQ(m_writes->calls, 0);
    EXPECT_TRUE(m_widgetReloads.reloadedKinds().empty());
    EXPECT_EQ(notificationCount(), 1u);

    // The level is not part of an entry, so the step from 15 to 14 reloads the widget but writes
    // nothing.
    refresh({ device("kb", "Keyboard", 14) });
    EXPECT_EQ(m_writes->calls, 0);
    EXPECT_EQ(m_widgetReloads.reloadedKinds().size(), 1u);
}

TEST_F(ConnectionCenterTest, ChangeTest)
{
    const auto a = device("a", "A", 50);
    const auto b = device("b", "B", 50);
    struct Case {
        const char* name;
        DeviceList first;
        DeviceList second;
        bool changed;
    };
    // The second list of equal devices is built from new objects, so sharing pointers cannot be
    // what makes the two lists equal. The last two cases change the length in both directions,
    // since a comparison over the shorter list alone would miss one of them.
    const Case cases[] = {
        { "two empty lists", {}, {}, false },
        { "equal devices", { a, b }, { device("a", "A", 50), device("b", "B", 50) }, false },
        { "a level", { a }, { device("a", "A", 49) }, true },
        { "a charging state", { a }, { device("a", "A", 50, { .isCharging = true }) }, true },
        { "one more device", { a }, { a, b }, true },
        { "one device fewer", { a, b }, { a }, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        refresh(testCase.first);
        // Only the second refresh is measured. Whether the first one reloads depends on the list
        // the previous case left behind.
        m_widgetReloads.clear();
        refresh(testCase.second);
        EXPECT_EQ(m_widgetReloads.reloadedKinds().size(), testCase.changed ? 1u : 0u);
    }
}

TEST_F(ConnectionCenterTest, LowBatteryRule)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::optional<uint16_t> previousLevel; // none: not in the previous list
        uint16_t level;
        bool charging;
        double percentage;
        bool entryEnabled;
        bool globallyEnabled;
        bool notified;
    };
    // The fraction is dropped, so 20.9 gives threshold 20 and a fall from 22 to 21 stays above it.
    // Unusable percentages give 20 as well, which is why the fall from 21 to 20 notifies for them.
    // With 65535 the previous level of 100 already lies below the threshold, so nothing is
    // crossed. With 0 only a level of 0 could reach the threshold, and that counts as no reading.
    const Case cases[] = {
        { "falls to the threshold", 21, 20, false, 20, true, true, true },
        { "already at the threshold", 20, 19, false, 20, true, true, false },
        { "first seen below", std::nullopt, 15, false, 20, true, true, true },
        { "previous level 0 counts as below", 0, 15, false, 20, true, true, false },
        { "above the threshold", 30, 21, false, 20, true, true, false },
        { "charging", 21, 20, true, 20, true, true, false },
        { "no reading", 21, 0, false, 20, true, true, false },
        { "the fraction is dropped", 21, 20, false, 20.5, true, true, true },
        { "20.9 is 20", 22, 21, false, 20.9, true, true, false },
        { "off for the device", 21, 20, false, 20, false, true, false },
        { "off globally", 21, 20, false, 20, true, false, false },
        { "NaN is 20", 21, 20, false, nan, true, true, true },
        { "infinity is 20", 21, 20, false, infinity, true, true, true },
        { "negative is 20", 21, 20, false, -5, true, true, true },
        { "beyond 65535 is 20", 21, 20, false, 70000, true, true, true },
        { "65535 is taken", 100, 99, false, 65535, true, true, false },
        { "zero never notifies", std::nullopt, 1, false, 0, true, true, false },
    };
    int index = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A new identifier per case, so the throttle of one case does not reach the next.
        const std::string identifier = "dev-" + std::to_string(index++);
        // Set in every case, because the switch stays in the preferences and one case that turns
        // it off would silence those after it.
        m_preferencesCenter->setNotificationsEnabled(testCase.globallyEnabled);
        // Stored before the first refresh, so that the merge finds the entry and keeps its
        // percentage and switch instead of creating one with the defaults.
        store({ { identifier, "Device", testCase.entryEnabled, true, testCase.percentage } });
        // Without a previous level the list is empty, so the device is missing from the previous
        // list when the second refresh looks for it.
        refresh(testCase.previousLevel ? DeviceList { device(identifier, "Device", *testCase.previousLevel) } : DeviceList {});
        // Counted after the first refresh, because a previous level at the threshold is itself
        // first seen there and notifies, as the 20 of the second case does. A previous level of 0
        // posts nothing, so in that case the later silence comes from the level comparison and not
        // from the throttle.
        const size_t before = notificationCount();
        refresh({ device(identifier, "Device", testCase.level, { .isCharging = testCase.charging }) });
        EXPECT_EQ(notificationCount() - before, testCase.notified ? 1u : 0u);
    }
}

TEST_F(ConnectionCenterTest, ThrottleLetsOneNotificationThroughEvery1200Seconds)
{
    keyboardCrossing();
    EXPECT_EQ(notificationCount(), 1u);

    m_environment.advanceBy(platform::seconds(600));
    // The level again falls from 30 to 10, a full crossing, so only the throttle can hold this
    // notification back.
    keyboardCrossing();
    EXPECT_EQ(notificationCount(), 1u);
    EXPECT_TRUE(m_log.contains("not notifying user of low battery for kb because last notification was 600.000000 sec ago"));

    // 600 and 600 make exactly 1200 seconds since the notification, and the interval must be
    // exceeded, not just reached.
    m_environment.advanceBy(platform::seconds(600));
    keyboardCrossing();
    EXPECT_EQ(notificationCount(), 1u) << "exactly 1200 seconds is not enough";

    // Attempts that were held back do not move the recorded time, so 2401 seconds have now passed
    // since the one notification that was sent.
    m_environment.advanceBy(platform::seconds(1201));
    keyboardCrossing();
    EXPECT_EQ(notificationCount(), 2u);
}

TEST_F(ConnectionCenterTest, ADeviceChangedInPlaceIsComparedWithWhatTheLastRefreshSaw)
{
    // One object serves all three refreshes. It starts at 25, above the default threshold of 20.
    auto phone = std::make_shared<LiveDevice>(25);
    refresh({ phone });
    m_widgetReloads.clear();

    // Had the centre kept the object itself as its previous list, it would now read 20 on both
    // sides, and neither the change nor the fall from 25 would show.
    phone->m_level = 20;
    refresh({ phone });
    EXPECT_EQ(m_widgetReloads.reloadedKinds().size(), 1u);
    ASSERT_EQ(notificationCount(), 1u);
    EXPECT_EQ(m_notifications.delivered()[0].request.content.subtitle, "20% of battery remaining");

    // 19 against the recorded 20 is a change for the widget but not a new crossing.
    phone->m_level = 19;
    refresh({ phone });
    EXPECT_EQ(m_widgetReloads.reloadedKinds().size(), 2u);
    EXPECT_EQ(notificationCount(), 1u) << "it was already at the threshold";
}

TEST_F(ConnectionCenterTest, TimeAsleepCountsTowardsTheThrottle)
{
    keyboardCrossing();
    // 1000 seconds asleep and 100 awake give the 1100 in the log message, still within the
    // interval. A clock that stood still during sleep would report 100.
    m_environment.suspendFor(platform::seconds(1000));
    m_environment.advanceBy(platform::seconds(100));
    keyboardCrossing();
    EXPECT_EQ(notificationCount(), 1u);
    EXPECT_TRUE(m_log.contains("last notification was 1100.000000 sec ago"));

    // 1100 and 101 make 1201, just past the limit, and the last stretch is spent entirely asleep.
    m_environment.suspendFor(platform::seconds(101));
    keyboardCrossing();
    EXPECT_EQ(notificationCount(), 2u) << "1201 seconds since the first, 100 of them awake";
}

TEST_F(ConnectionCenterTest, ComponentsShareAnEntryButAreNotifiedSeparately)
{
    const FakeDevice::Fields buds { .type = DeviceType::bleDevice, .originalIdentifier = "buds", .originalDeviceName = "Buds" };
    refresh({ device("buds-L", "Buds Left", 30, buds), device("buds-R", "Buds Right", 30, buds) });
    // Both fall through 20 in the same refresh. The throttle keeps its times by the component's
    // own identifier, so the first notification does not hold back the second, and they arrive in
    // list order.
    refresh({ device("buds-L", "Buds Left", 10, buds), device("buds-R", "Buds Right", 12, buds) });
    auto delivered = m_notifications.delivered();
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0].request.identifier, "buds-L");
    EXPECT_EQ(delivered[0].request.content.title, "Low Battery on Buds Left");
    EXPECT_EQ(delivered[1].request.identifier, "buds-R");
    EXPECT_EQ(delivered[1].request.content.subtitle, "12% of battery remaining");
}

TEST_F(ConnectionCenterTest, HiddenDevicesAreLeftOutOfRepliesButStillChecked)
{
    // Notifications are on and visibility is off. The merge keeps both settings, so the refresh
    // below works with a hidden device that may still notify.
    store({ { "kb", "Keyboard", true, false } });
    m_provider->setDevices({ device("kb", "Keyboard", 15), device("mouse", "Mouse", 50) });
    m_center->refreshDevices(*m_deviceObserver);
    m_environment.runUntilIdle();
    EXPECT_EQ(notificationCount(), 1u);

    std::optional<ConcreteDeviceList> reply;
    // The reply is checked right after the call without draining the queue, so the callback has to
    // run before devices() returns. That is also what lets it capture a local variable by
    // reference.
    m_center->devices([&](std::optional<ConcreteDeviceList> devices, std::optional<platform::Error> error) {
        EXPECT_FALSE(error);
        reply = devices;
    });
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->size(), 1u);
    EXPECT_EQ(reply->front()->identifier(), "mouse");
    // The test calls the centre itself and not over XPC, so the message has no connection to name.
    EXPECT_TRUE(m_log.contains("returning list of devices on connection nil"));
    ASSERT_EQ(m_center->devicesToShow().size(), 1u);
    EXPECT_EQ(m_center->devicesToShow().front()->identifier(), "mouse");
}

// Stands at the receiving end of the device pushes and drops them. The refresh test needs a
// connected client so that the push, with its visibility lookup, is part of what it measures, but
// it has no interest in the content.
class IgnoringClient final : public DeviceObserverRemoteDelegate {
public:
    void didUpdateDevices(ConcreteDeviceList) override { }
};

// Every reader of the settings in a refresh (merge, global switch, low-battery rule, visibility of
// the push) works on one read, so a refresh checks the suite's file once, however many devices.
TEST_F(ConnectionCenterTest, ARefreshChecksTheSettingsFileOnce)
{
    auto observer = DeviceObserver::create();
    // A second centre on the fixture's preferences and source. The folder of the running test
    // binary is passed as the application bundle, so that this process passes the peer check as an
    // executable inside the bundle.
    auto center = ConnectionCenter::create(m_preferencesCenter, observer, { m_provider },
        std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
    m_environment.runUntilIdle();
    auto listener = platform::XPCListener::create("test.refresh");
    listener->setDelegate(center);
    listener->resume();
    auto client = std::make_shared<IgnoringClient>();
    auto connection = platform::XPCConnection::create("test.refresh");
    configureClientConnection(*connection, client);
    connection->resume();
    connection->remoteObjectProxy().send("checkForUpdates", {});
    // The connection is accepted at a moment this thread does not control, so the loop yields
    // until the centre counts it. The bound turns a connection that never arrives into a failed
    // assertion instead of a hang.
    for (int spin = 0; center->activeConnectionCount() == 0 && spin < 1'000'000; ++spin)
        std::this_thread::yield();
    ASSERT_EQ(center->activeConnectionCount(), 1u);

    // Device 0 takes the given level and the other 99 stay at 10, so a call with a new level
    // changes exactly one device.
    auto devices = [](uint16_t levelOfFirst) {
        DeviceList list;
        for (int index = 0; index < 100; ++index)
            list.push_back(device("device-" + std::to_string(index), "Device " + std::to_string(index), index == 0 ? levelOfFirst : 10));
        return list;
    };
    // One hidden device among the hundred gives the visibility filter something to leave out.
    store({ { "device-1", "Device 1", true, false } });
    m_provider->setDevices(devices(60));
    center->refreshDevices(*observer);
    m_environment.runUntilIdle();
    // The first refresh adds the 99 missing entries in one write.
    ASSERT_EQ(m_writes->calls, 1);

    const auto& defaults = *m_preferencesCenter->defaults();
    for (uint16_t level : { 15, 10 }) {
        SCOPED_TRACE(level);
        const uint64_t checksBefore = defaults.fileReadCheckCount();
        m_provider->setDevices(devices(level));
        center->refreshDevices(*observer);
        // Read before the queue is drained, so the difference covers the work done inside
        // refreshDevices.
        EXPECT_EQ(defaults.fileReadCheckCount() - checksBefore, 1u);
        m_environment.runUntilIdle();
    }
    // Still the write of the first refresh, since the later ones change only a level.
    EXPECT_EQ(m_writes->calls, 1);
    // 99 devices are first seen at 10 and notify in the first refresh, the hidden one among them.
    // Device 0 adds the last one when it falls from 60 to 15; its step to 10 starts below the
    // threshold.
    EXPECT_EQ(notificationCount(), 100u);
    connection->invalidate();
    listener->invalidate();
}

TEST_F(ConnectionCenterTest, AnEmptyListIsAnsweredWithAnEmptyArray)
{
    std::optional<ConcreteDeviceList> reply;
    m_center->devices([&](std::optional<ConcreteDeviceList> devices, std::optional<platform::Error>) { reply = devices; });
    // The optional must hold a list, even an empty one, so that a client can tell no devices from
    // no answer.
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->empty());
}

TEST_F(ConnectionCenterTest, TheObserverRefreshesAfterItsPacingInterval)
{
    m_provider->setDevices({ device("kb", "Keyboard", 50) });
    m_provider->report();
    // The stored entry is the sign that a refresh ran, as a new device leaves one. At 0.4 seconds
    // there is none, and the further 0.1 completes the half second that the observer waits after a
    // report.
    m_environment.advanceBy(platform::seconds(0.4));
    EXPECT_TRUE(stored().empty());
    m_environment.advanceBy(platform::seconds(0.1));
    EXPECT_EQ(stored().size(), 1u);
    EXPECT_TRUE(m_log.contains("did receive call to refresh devices"));
}

TEST_F(ConnectionCenterTest, AClientsUpdateRequestRunsTheGivenCheckOnTheMainQueue)
{
    int checks = 0;
    // This centre gets no device source, and a check that does nothing but count.
    auto center = ConnectionCenter::create(m_preferencesCenter, DeviceObserver::create(),
        { {}, UserNotificationCenter::create("Ampora"), std::nullopt, [&] { ++checks; } });
    center->checkForUpdates();
    // The request only queues the check, so the count is still 0 on return and becomes 1 once the
    // main queue runs.
    EXPECT_EQ(checks, 0);
    m_environment.runUntilIdle();
    EXPECT_EQ(checks, 1);
}

TEST(ConnectionCenter, PeerCheck)
{
    const std::string bundle = "/opt/Ampora.app";
    // Only the user and the executable path vary between the cases.
    auto peer = [](uid_t uid, std::string executable) { return platform::XPCPeerCredentials { 42, uid, 0, std::move(executable) }; };
    struct Case {
        const char* name;
        std::optional<platform::XPCPeerCredentials> peer;
        std::optional<std::string> bundle;
        bool accepted;
    };
    // The path of the sibling begins with the characters of the bundle path but does not lie below
    // it, and the one that climbs out resolves to /opt/Evil/Ampora. A plain prefix comparison
    // would therefore accept both.
    const Case cases[] = {
        { "the main application", peer(getuid(), bundle + "/Contents/MacOS/Ampora"), bundle, true },
        { "an extension", peer(getuid(), bundle + "/Contents/PlugIns/AmporaWidgetExtension.appex/Contents/MacOS/AmporaWidgetExtension"), bundle, true },
        { "another user", peer(getuid() + 1, bundle + "/Contents/MacOS/Ampora"), bundle, false },
        { "outside the bundle", peer(getuid(), "/usr/bin/python3"), bundle, false },
        { "a sibling with the same prefix", peer(getuid(), "/opt/Ampora.app2/Contents/MacOS/Ampora"), bundle, false },
        { "a path that climbs out", peer(getuid(), bundle + "/../Evil/Ampora"), bundle, false },
        { "the bundle folder itself", peer(getuid(), bundle), bundle, false },
        { "no executable path", peer(getuid(), ""), bundle, false },
        { "no credentials", std::nullopt, bundle, false },
        { "no main application bundle", peer(getuid(), bundle + "/Contents/MacOS/Ampora"), std::nullopt, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::string refusal;
        EXPECT_EQ(ConnectionCenter::isAcceptablePeer(testCase.peer, testCase.bundle, &refusal), testCase.accepted);
        // The reason is filled in exactly when the peer is refused, so an accepted peer must leave
        // it empty.
        EXPECT_EQ(refusal.empty(), testCase.accepted);
    }
}

}
}
