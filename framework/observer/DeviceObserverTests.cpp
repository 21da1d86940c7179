/*
 * Checks the observer from both ends: the list it builds from its providers, and the refreshes it
 * sends after their reports. The list tests need no clock and compare identifiers. The timing
 * tests use `PacedObserver`, which ties an observer, a fake provider and a recording delegate to a
 * test environment and moves its clock by hand, so that refresh times can be compared exactly.
 */
#include "framework/observer/DeviceObserver.h"

#include "framework/model/FakeDevice.h"
#include "framework/observer/FakeDeviceProvider.h"
#include "platform/dispatch/TestEnvironment.h"

#include <gtest/gtest.h>

namespace ampora {
namespace {

using platform::seconds;

// Charging state, icon and original names keep their defaults, since no test here looks at them.
std::shared_ptr<FakeDevice> device(std::string identifier, std::string name, DeviceType type, std::uint16_t level, DeviceList components = {})
{
    return FakeDevice::create({ .identifier = std::move(identifier),
        .deviceName = std::move(name),
        .batteryPercentLevel = level,
        .type = type,
        .components = std::move(components) });
}

// Reduces a list to its identifiers in order, so that a failed comparison prints something
// readable.
std::vector<std::string> identifiers(const DeviceList& devices)
{
    std::vector<std::string> result;
    for (const auto& device : devices)
        result.push_back(device->identifier());
    return result;
}

// Notes when each refresh arrives and whether all of them came on the main queue.
class RecordingDelegate final : public DeviceObserverDelegate {
public:
    void refreshDevices(DeviceObserver&) override
    {
        // Once false it stays false, so a single refresh on another queue is enough to fail the
        // check at the end.
        onMainQueue = onMainQueue && platform::DispatchQueue::main()->isCurrent();
        times.push_back(platform::Clock::now());
        if (duringRefresh)
            duringRefresh();
    }

    std::vector<platform::TimePoint> times;
    bool onMainQueue = true;
    // Optional hook that runs inside the refresh, after its time has been recorded.
    std::function<void()> duringRefresh;
};

TEST(DeviceObserver, AllConnectedDevicesOrdering)
{
    using enum DeviceType;
    // Three components, the middle one without a reading, shared by the two cases about
    // sub-devices.
    auto budLeft = device("bud-l", "Buds L", bleDevice, 40);
    auto budRight = device("bud-r", "Buds R", bleDevice, 0);
    auto budCase = device("bud-c", "Buds Case", bleDevice, 90);

    struct Case {
        const char* name;
        std::vector<DeviceList> providers;
        std::vector<std::string> expected;
    };
    // Each inner list is one provider, in registration order. In the code-point case "Keyboard"
    // precedes "keyboard" because K is 0x4B and k is 0x6B. In the components case the sort gives
    // mac, buds, kb; the buds then expand to l, r, c, and bud-r with level 0 moves to the end.
    const Case cases[] = {
        { "no provider", {}, {} },
        { "kind first, then name by code point",
            { { device("k", "keyboard", bluetoothHIDDevice, 10), device("Z", "Zed", bluetoothDevice, 10), device("m", "Mac", mac, 10),
                  device("K", "Keyboard", bluetoothHIDDevice, 10), device("p", "Phone", mobileDevice, 10) } },
            { "m", "p", "K", "k", "Z" } },
        { "same identifier: the lower kind wins",
            { { device("x", "Headset", bluetoothDevice, 50) }, { device("x", "Headset", bleDevice, 60) } }, { "x" } },
        { "equal kind and name keep source order",
            { { device("first", "Mouse", bluetoothHIDDevice, 10) }, { device("second", "Mouse", bluetoothHIDDevice, 20) } },
            { "first", "second" } },
        { "equal kind, name and identifier: the earlier source wins",
            { { device("d", "Mouse", bluetoothHIDDevice, 10) }, { device("d", "Mouse", bluetoothHIDDevice, 20) } }, { "d" } },
        { "level 0 goes last whatever its kind",
            { { device("mac", "Mac", mac, 0), device("bt", "Speaker", bluetoothDevice, 30) } }, { "bt", "mac" } },
        { "components replace their device in place; an empty one moves last",
            { { device("buds", "Buds", bleDevice, 40, { budLeft, budRight, budCase }), device("mac", "Mac", mac, 80),
                device("kb", "Keyboard", bluetoothDevice, 20) } },
            { "mac", "bud-l", "bud-c", "kb", "bud-r" } },
        { "components are not de-duplicated",
            { { device("a", "A", bleDevice, 40, { budLeft }), device("b", "B", bleDevice, 40, { budLeft }) } },
            { "bud-l", "bud-l" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A new observer for each case, as there is no way to unregister a provider.
        auto observer = DeviceObserver::create();
        for (const auto& devices : testCase.providers) {
            auto provider = std::make_shared<FakeDeviceProvider>();
            provider->setDevices(devices);
            observer->registerDeviceProvider(provider);
        }
        EXPECT_EQ(identifiers(observer->allConnectedDevices()), testCase.expected);
    }
}

TEST(DeviceObserver, ProviderRegisteredTwiceIsStartedTwiceAndListedOnce)
{
    auto observer = DeviceObserver::create();
    auto provider = std::make_shared<FakeDeviceProvider>();
    provider->setDevices({ device("a", "A", DeviceType::mac, 50) });
    observer->registerDeviceProvider(provider);
    observer->registerDeviceProvider(provider);
    // Registering again sets the same delegate once more, so the link is unchanged.
    EXPECT_EQ(provider->delegate().get(), observer.get());

    observer->start();
    observer->stop();
    EXPECT_EQ(provider->startCount, 2);
    EXPECT_EQ(provider->stopCount, 2);
    // The provider is asked twice and "a" is concatenated twice; the check for seen identifiers
    // leaves one.
    EXPECT_EQ(identifiers(observer->allConnectedDevices()), std::vector<std::string> { "a" });
}

// Members are built in declaration order, so the environment exists before the observer creates
// its pacer, and it is destroyed after the observer, provider and delegate.
struct PacedObserver {
    PacedObserver()
    {
        start = environment.now();
        observer->setDelegate(delegate);
        observer->registerDeviceProvider(provider);
    }

    void reportAt(double time)
    {
        // Times are given from the start of the test, so the step is the difference to the present
        // time. They must not decrease from one call to the next.
        environment.advanceBy(start + seconds(time) - environment.now());
        provider->report();
        // Lets the pacer handle the signal before the clock moves again; the period is measured
        // from the time of that handling.
        environment.runUntilIdle();
    }

    void advanceTo(double time) { environment.advanceBy(start + seconds(time) - environment.now()); }

    // Reads through `delegate`, so it must not be called once a test has reset that pointer.
    std::vector<double> refreshTimes() const
    {
        std::vector<double> result;
        for (auto time : delegate->times)
            result.push_back(std::chrono::duration<double>(time - start).count());
        return result;
    }

    platform::TestEnvironment environment;
    platform::TimePoint start;
    std::shared_ptr<DeviceObserver> observer = DeviceObserver::create();
    std::shared_ptr<FakeDeviceProvider> provider = std::make_shared<FakeDeviceProvider>();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST(DeviceObserver, BurstOfReportsGivesOneRefreshOnTheMainQueue)
{
    PacedObserver paced;
    // Twenty reports, from 0 to 0.095 seconds, all within the period that the first one opens.
    for (int i = 0; i < 20; ++i)
        paced.reportAt(i * 0.005);
    paced.advanceTo(0.499);
    EXPECT_TRUE(paced.refreshTimes().empty());
    paced.advanceTo(2);
    paced.reportAt(2);
    paced.advanceTo(3);
    // The first period runs from 0 to 0.5. The observer is then idle until the report at 2, which
    // opens a second one ending at 2.5.
    EXPECT_EQ(paced.refreshTimes(), (std::vector<double> { 0.5, 2.5 }));
    EXPECT_TRUE(paced.delegate->onMainQueue);
}

TEST(DeviceObserver, ReportDuringRefreshGivesOneMoreRefresh)
{
    PacedObserver paced;
    bool reported = false;
    paced.delegate->duringRefresh = [&] {
        // Reports during the first refresh only; otherwise each refresh would cause the next,
        // every 0.5 seconds.
        if (!std::exchange(reported, true))
            paced.provider->report();
    };
    paced.reportAt(0);
    paced.advanceTo(3);
    // The report made at 0.5 opens a new period instead of being lost in the one that just ended.
    EXPECT_EQ(paced.refreshTimes(), (std::vector<double> { 0.5, 1.0 }));
}

TEST(DeviceObserver, PeriodRunningAtStopStillRefreshes)
{
    PacedObserver paced;
    paced.observer->start();
    paced.reportAt(0);
    // Stops the providers but leaves the pacer alone, so the period opened at 0 still ends with a
    // refresh at 0.5.
    paced.observer->stop();
    paced.advanceTo(1);
    EXPECT_EQ(paced.refreshTimes(), std::vector<double> { 0.5 });
}

TEST(DeviceObserver, GoneDelegateIsSkipped)
{
    PacedObserver paced;
    // Drops the one strong reference; the observer's weak one then yields null, and the refresh at
    // 0.5 has to pass without a delegate.
    paced.delegate.reset();
    paced.reportAt(0);
    paced.advanceTo(1);
    EXPECT_EQ(paced.observer->delegate(), nullptr);
}

TEST(DeviceObserver, RefreshObserversFollowTheDelegateAlsoWithoutOneUntilTheirTokenGoes)
{
    PacedObserver paced;
    std::vector<std::string> order;
    paced.delegate->duringRefresh = [&] { order.push_back("delegate"); };
    // The token has to be kept, because the observation lasts only as long as it does.
    auto token = paced.observer->observeRefreshes([&] { order.push_back("observer"); });
    paced.reportAt(0);
    paced.advanceTo(1);
    EXPECT_EQ(order, (std::vector<std::string> { "delegate", "observer" }));

    paced.delegate.reset();
    paced.reportAt(1);
    paced.advanceTo(2);
    // Ends the observation before the third report, whose refresh therefore adds nothing to
    // `order`.
    token.reset();
    paced.reportAt(2);
    paced.advanceTo(3);
    // First period: delegate, then observer. Second: observer alone. Third: neither.
    EXPECT_EQ(order, (std::vector<std::string> { "delegate", "observer", "observer" }));
}

TEST(DeviceObserver, AnswersDeviceRequestsAtOnceWithSnapshotsInOrder)
{
    auto observer = DeviceObserver::create();
    int calls = 0;
    observer->devices([&](std::optional<ConcreteDeviceList> devices, std::optional<platform::Error> error) {
        ++calls;
        // Inside a lambda a failed ASSERT leaves just the lambda, so the count of calls is checked
        // separately below.
        ASSERT_TRUE(devices);
        // With no provider the answer is an empty list, not a missing one.
        EXPECT_TRUE(devices->empty());
        EXPECT_FALSE(error);
    });
    // Checked without running any queue, which shows that the handler was called before
    // `devices()` returned.
    EXPECT_EQ(calls, 1);

    auto provider = std::make_shared<FakeDeviceProvider>();
    provider->setDevices({ device("b", "B", DeviceType::mac, 50), device("a", "A", DeviceType::mac, 20) });
    observer->registerDeviceProvider(provider);
    observer->devices([&](std::optional<ConcreteDeviceList> devices, std::optional<platform::Error>) {
        ++calls;
        ASSERT_TRUE(devices);
        ASSERT_EQ(devices->size(), 2u);
        // Both devices are of kind mac, so the name decides: "A" comes before "B", although the
        // provider lists "b" first.
        EXPECT_EQ((*devices)[0]->identifier(), "a");
        EXPECT_EQ((*devices)[1]->batteryPercentLevel(), 50);
    });
    EXPECT_EQ(calls, 2);
}

}
}
