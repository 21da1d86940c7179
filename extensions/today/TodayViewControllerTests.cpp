/*
 * Drives a loaded TodayViewController through a real LocalObserver whose remote side is scripted.
 * Pushes go in through didUpdateDevices and fetches through widgetPerformUpdate; the checks read
 * the list's contents, the answers and the log. Pointer identity of the row controllers tells an
 * update in place from a rebuild. A push from the test's own thread has taken effect when the call
 * returns, while one from another thread waits for runUntilIdle.
 */
#include "extensions/today/TodayViewController.h"

#include "extensions/today/ListRowViewController.h"
#include "extensions/today/LocalObserver.h"
#include "extensions/today/TodayTestSupport.h"
#include "framework/catalogue/DeviceImageKind.h"
#include "framework/images/DeviceImages.h"
#include "framework/xpc/RemoteDeviceObserver.h"
#include "platform/appkit/TextField.h"
#include "platform/graphics/Appearance.h"
#include "platform/log/LogCapture.h"
#include "platform/testsupport/GoldenImage.h"
#include "platform/today/TodayHost.h"

#include <gtest/gtest.h>

#include <thread>

namespace ampora {
namespace {

using platform::UpdateResult;

// Answers every device request with the scripted reply, on the calling thread, as the
// synchronous proxy does; start() connects nowhere.
class ScriptedRemoteObserver final : public RemoteDeviceObserver {
public:
    ScriptedRemoteObserver()
        : RemoteDeviceObserver(false, nullptr)
    {
    }

    void start() override { }
    void devices(DevicesCompletionHandler completionHandler) override { completionHandler(list, error); }

    // Set one of the two before requesting an update: with both empty, handleFetchedDevices ends
    // the process.
    std::optional<ConcreteDeviceList> list;
    std::optional<platform::Error> error;
};

class CountingDelegate final : public LocalObserverDelegate {
public:
    void devicesDidChange(const ConcreteDeviceList&) override { ++calls; }
    int calls = 0;
};

// The identifier serves as the name too, so { "a", 40 } is a device identified and named "a" at
// level 40. Each call makes its devices afresh, which lets the tests tell equal lists from
// identical objects.
ConcreteDeviceList devices(std::initializer_list<std::pair<const char*, std::uint16_t>> levels)
{
    ConcreteDeviceList list;
    for (auto& [identifier, level] : levels)
        list.push_back(makeDevice(identifier, identifier, level));
    return list;
}

class TodayViewControllerTests : public TodayTest {
protected:
    TodayViewControllerTests()
    {
        // Loads the interface file, which connects the list outlet and leads to viewDidLoad. It
        // must run in the body, after the members below have installed the scripted observer.
        controller->view();
    }

    std::vector<std::shared_ptr<platform::ViewController>> rows() const
    {
        std::vector<std::shared_ptr<platform::ViewController>> rows;
        for (std::size_t row = 0; row < controller->listViewController()->contents().size(); ++row)
            rows.push_back(controller->listViewController()->rowViewController(row));
        return rows;
    }

    std::string percentageOfRow(std::size_t row) const
    {
        // A missing field gives a text that no percentage equals, so the expectation fails with a
        // readable message instead of a crash.
        auto* field = dynamic_cast<platform::TextField*>(rows().at(row)->view()->viewWithIdentifier("percentageField"));
        return field ? field->stringValue() : "no field";
    }

    std::optional<UpdateResult> requestUpdate()
    {
        // Stays empty if the completion is never called. It is captured by reference, so the queue
        // is drained before this function returns.
        std::optional<UpdateResult> answer;
        controller->widgetPerformUpdate([&](UpdateResult result) { answer = result; });
        environment.runUntilIdle();
        return answer;
    }

    // Members are constructed in this order and destroyed in reverse: the observer needs the
    // remote, the override needs the observer, and the controller looks up the shared observer
    // only once the override is in place.
    platform::LogCapture log;
    std::shared_ptr<ScriptedRemoteObserver> remote = std::make_shared<ScriptedRemoteObserver>();
    std::shared_ptr<LocalObserver> observer = LocalObserver::create(remote);
    platform::ScopedOverride<std::shared_ptr<LocalObserver>> m_shared { LocalObserver::sharedOverride(), observer };
    std::shared_ptr<TodayViewController> controller = TodayViewController::create();
};

TEST_F(TodayViewControllerTests, LoadingRegistersTheTransformersAndShowsTheObserversDevices)
{
    EXPECT_EQ(observer->delegate(), controller);
    EXPECT_EQ(controller->listViewController()->minimumVisibleRowCount(), 8);
    EXPECT_TRUE(platform::ValueTransformer::valueTransformerForName("PercentageValueTransformer"));
    EXPECT_TRUE(platform::ValueTransformer::valueTransformerForName("BatteryPercentLevelToImageValueTransformer"));
    EXPECT_TRUE(controller->listViewController()->contents().empty());
    // Each side loses 10 points, so four different insets also show that no two sides are swapped.
    EXPECT_EQ(controller->widgetMarginInsets({ 16, 20, 30, 40 }), (platform::EdgeInsets { 6, 10, 20, 30 }));
}

TEST_F(TodayViewControllerTests, AnEqualPushChangesNothingAndCallsNoDelegate)
{
    observer->didUpdateDevices(devices({ { "a", 40 }, { "b", 60 } }));
    auto built = rows();
    auto counting = std::make_shared<CountingDelegate>();
    // Takes the controller's place, as the observer has one delegate. It is held weakly, so the
    // local pointer has to live until the end of the test.
    observer->setDelegate(counting);
    // The first push logged a reload; clearing leaves only what the second one causes.
    log.clear();

    observer->didUpdateDevices(devices({ { "a", 40 }, { "b", 60 } }));

    EXPECT_EQ(counting->calls, 0);
    EXPECT_EQ(rows(), built);
    EXPECT_EQ(log.count("updating list view controller contents"), 0u);
}

TEST_F(TodayViewControllerTests, ANewLevelUpdatesTheRowObjectsInPlace)
{
    observer->didUpdateDevices(devices({ { "a", 40 }, { "b", 60 } }));
    auto built = rows();
    auto objects = controller->listViewController()->contents();
    log.clear();

    observer->didUpdateDevices(devices({ { "a", 41 }, { "b", 60 } }));

    EXPECT_EQ(rows(), built);
    // The vectors hold pointers, so equality means that the very same device objects are still in
    // the list.
    EXPECT_EQ(controller->listViewController()->contents(), objects);
    EXPECT_EQ(percentageOfRow(0), "41%");
    EXPECT_EQ(log.count("updating list view controller contents"), 0u);
}

TEST_F(TodayViewControllerTests, OtherDevicesOrAnotherOrderReplaceTheContentsAfterTheLogLine)
{
    // The first two cases differ in size and are reloaded at once. The last two have the same
    // size, so they pass through the update in place and are reloaded because the lists still
    // differ after it.
    const struct {
        const char* name;
        ConcreteDeviceList next;
    } cases[] = {
        { "one more", devices({ { "a", 40 }, { "b", 60 }, { "c", 80 } }) },
        { "one less", devices({ { "a", 40 } }) },
        { "another order", devices({ { "b", 60 }, { "a", 40 } }) },
        { "another device", devices({ { "a", 40 }, { "c", 60 } }) },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Brings the list back to the same start, whatever the previous case left behind.
        observer->didUpdateDevices(devices({ { "a", 40 }, { "b", 60 } }));
        auto built = rows();
        log.clear();

        observer->didUpdateDevices(testCase.next);

        auto contents = controller->listViewController()->contents();
        ASSERT_EQ(contents.size(), testCase.next.size());
        for (std::size_t row = 0; row < contents.size(); ++row) {
            EXPECT_EQ(contents[row], testCase.next[row]);
            // Even the row of a device that stays is new. `built` keeps the old controllers alive,
            // so a new one cannot reuse an old address and pass for it.
            EXPECT_EQ(std::find(built.begin(), built.end(), rows()[row]), built.end());
        }
        // The message begins with the old list, whose first device is a; a count of one shows that
        // clearing and refilling make a single log line.
        EXPECT_EQ(log.count("updating list view controller contents from [(identifier: a"), 1u);
    }
}

TEST_F(TodayViewControllerTests, UpdateRequestsAnswerNewDataThenNoDataAndFailedOnErrors)
{
    remote->list = devices({ { "a", 40 } });
    EXPECT_EQ(requestUpdate(), UpdateResult::newData);
    EXPECT_EQ(percentageOfRow(0), "40%");
    // The script hands out a copy, so the second request gets the same list again, which now
    // equals the stored one.
    EXPECT_EQ(requestUpdate(), UpdateResult::noData);

    remote->list.reset();
    remote->error = platform::Error(platform::Error::posixDomain, 61);
    EXPECT_EQ(requestUpdate(), UpdateResult::failed);
    EXPECT_EQ(log.count("error loading devices from remote: Error Domain=NSPOSIXErrorDomain Code=61"), 1u);
    // A failed request leaves the row from the earlier list on show.
    EXPECT_EQ(controller->listViewController()->contents().size(), 1u);
}

TEST_F(TodayViewControllerTests, PushesFromAnotherThreadArriveOnTheMainQueue)
{
    std::thread pusher([this] { observer->didUpdateDevices(devices({ { "a", 40 } })); });
    pusher.join();
    // The join guarantees that the push has been made, yet nothing has run the main queue since,
    // so the list must still be empty.
    EXPECT_TRUE(controller->listViewController()->contents().empty());
    environment.runUntilIdle();
    EXPECT_EQ(controller->listViewController()->contents().size(), 1u);
}

TEST_F(TodayViewControllerTests, AReplyWithoutListOrErrorStopsTheProcess)
{
    // This style runs the test afresh in a child process instead of only forking, which matters
    // where threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(controller->handleFetchedDevices(std::nullopt, std::nullopt, [](UpdateResult) { }),
        "Fatal error: error is nil, devices should not be nil");
}

TEST_F(TodayViewControllerTests, MisuseStopsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(std::thread([this] { observer->devices(); }).join(), "on the main queue");
    // This controller's view is never loaded, so its outlet is empty. The process already stops at
    // the log line, which reads the current contents through list().
    EXPECT_DEATH(TodayViewController::create()->reloadList({}), "Fatal error: the listViewController outlet is not connected");
}

TEST_F(TodayViewControllerTests, FiveDevicesInLightAndDark)
{
    using Kind = DeviceImageKind;
    // The levels run from 5 to 100 and one device is charging, so the images cover different
    // battery states in one picture.
    ConcreteDeviceList five {
        makeDevice("bat", "Laptop", 76, true, DeviceImages::image(Kind::macbook)),
        makeDevice("phone", "Phone", 57, false, DeviceImages::image(Kind::iPhoneFaceID)),
        makeDevice("left", "Buds (left)", 100, false, DeviceImages::image(Kind::airpodsProLeft)),
        makeDevice("keyboard", "Keyboard", 20, false, DeviceImages::image(Kind::keyboard)),
        makeDevice("mouse", "Mouse", 5, false, DeviceImages::image(Kind::mouse)),
    };
    observer->didUpdateDevices(five);
    auto host = platform::TodayHost::create(controller);
    for (auto scheme : { platform::ColorScheme::light, platform::ColorScheme::dark }) {
        // Lasts for one pass of the loop, so the dark rendering starts without the light override.
        platform::ScopedOverride appearance(platform::Appearance::colorSchemeOverride(), std::optional(scheme));
        const char* name = scheme == platform::ColorScheme::light ? "TodayFiveDevices@2x.png" : "TodayFiveDevicesDark@2x.png";
        EXPECT_TRUE(platform::GoldenImage::compare(host->window().renderBitmap(), std::string("extensions/today/goldens/") + name));
    }
}

}
}
