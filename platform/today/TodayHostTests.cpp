/*
 * Runs a TodayHost around a small widget under the offscreen window fixture and checks the panel
 * it makes. The widget counts the updates it is asked for and answers through the main queue, so a
 * test must turn the run loop before it can see a result. Time is moved by hand through the
 * environment, which lets the tests cover minutes of periodic updates without waiting. Panel sizes
 * follow from the widget's size plus the margins it answers.
 */
#include "platform/today/TodayHost.h"

#include "platform/appkit/OffscreenWindowTest.h"
#include "platform/appkit/View.h"
#include "platform/appkit/ViewController.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/graphics/Bitmap.h"
#include "platform/testsupport/TemporaryDirectory.h"
#include "platform/today/WidgetProviding.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace platform {
namespace {

using std::chrono::seconds;

// A widget of 200 × 100 points that answers each update on a later turn of the main queue.
class CountingWidget final : public ViewController, public WidgetProviding {
public:
    void loadView() override { setView(std::make_shared<View>(Rect { 0, 0, 200, 100 })); }

    void widgetPerformUpdate(UpdateCompletion completionHandler) override
    {
        ++updates;
        // Answering on a later turn means the count rises at once, but the host's last result
        // changes only after the main queue has run.
        DispatchQueue::main()->async([completionHandler] { completionHandler(UpdateResult::newData); });
    }

    EdgeInsets widgetMarginInsets(EdgeInsets proposed) override
    {
        // The host proposes 16 on each side, so 6 remain: a 200 × 100 widget needs a panel of 212
        // × 112.
        return { proposed.top - 10, proposed.left - 10, proposed.bottom - 10, proposed.right - 10 };
    }

    int updates = 0;
};

class TodayHostTests : public OffscreenWindowTest {
protected:
    std::shared_ptr<CountingWidget> widget = std::make_shared<CountingWidget>();
    // Must stay declared after `widget`: members are initialized in declaration order and this one
    // reads it.
    std::shared_ptr<TodayHost> host = TodayHost::create(widget);
};

TEST_F(TodayHostTests, ThePanelSitsInTheTopRightCornerAroundTheWidgetsMargins)
{
    ASSERT_TRUE(host);
    EXPECT_EQ(host->window().kind(), WindowKind::statusPanel);
    const Rect screen = offscreen->primaryScreenFrame();
    EXPECT_EQ(host->window().frame(), (Rect { screen.maxX() - 8 - 212, screen.maxY() - 8 - 112, 212, 112 }));
    EXPECT_EQ(widget->view()->frame(), (Rect { 6, 6, 200, 100 }));

    // The panel follows the widget's height and keeps its top edge.
    widget->view()->setFrameSize({ 200, 40 });
    // 40 points of widget and two margins of 6 make 52; the origin moves up by 60 so that the top
    // edge stays 8 below the screen's.
    EXPECT_EQ(host->window().frame(), (Rect { screen.maxX() - 8 - 212, screen.maxY() - 8 - 52, 212, 52 }));
}

TEST_F(TodayHostTests, UpdatesWhenShownAndEverySixtySecondsWhileShown)
{
    host->show();
    EXPECT_TRUE(host->window().isVisible());
    EXPECT_EQ(widget->updates, 1);
    environment.runUntilIdle();
    EXPECT_EQ(host->lastUpdateResult(), UpdateResult::newData);

    // One second short of the interval nothing happens; the next second brings update 2, and 120
    // more seconds bring two more, making 4.
    environment.advanceBy(seconds(59));
    EXPECT_EQ(widget->updates, 1);
    environment.advanceBy(seconds(1));
    EXPECT_EQ(widget->updates, 2);
    environment.advanceBy(seconds(120));
    EXPECT_EQ(widget->updates, 4);

    host->hide();
    EXPECT_FALSE(host->window().isVisible());
    // Ten intervals pass while hidden without a request, and showing again asks at once.
    environment.advanceBy(seconds(600));
    EXPECT_EQ(widget->updates, 4);

    host->show();
    EXPECT_EQ(widget->updates, 5);
}

TEST_F(TodayHostTests, RenderingWaitsForTheUpdatesAnswerAndWritesThePanel)
{
    TemporaryDirectory folder;
    const auto path = folder.path() / "today.png";
    ASSERT_TRUE(host->renderToFile(path.string()));

    EXPECT_EQ(host->lastUpdateResult(), UpdateResult::newData);
    std::ifstream file(path, std::ios::binary);
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto bitmap = Bitmap::fromPNGData(data);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->pixelsWide(), 212);
    EXPECT_EQ(bitmap->pixelsHigh(), 112);
    // The folder "missing" was never created, so the file cannot be written there.
    EXPECT_FALSE(host->renderToFile((folder.path() / "missing" / "today.png").string()));
}

TEST_F(TodayHostTests, AControllerThatProvidesNoWidgetHasNoHost)
{
    EXPECT_EQ(TodayHost::create(std::make_shared<ViewController>()), nullptr);
}

} // namespace
} // namespace platform
