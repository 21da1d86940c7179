/*
 * Drives the widget host with offscreen windows and the mock clock, and checks the grey level it
 * presents, how many timelines it asked for and which sockets it keeps. A scripted provider
 * answers the host's requests in turn, and its entries are plain greys, so a single pixel tells
 * which entry is on screen. The fixture sets XDG_RUNTIME_DIR to a temporary directory before a
 * test makes its host, because the reload sockets live below that folder.
 */
#include "platform/widgetkit/WidgetHost.h"

#include "platform/appkit/OffscreenWindowTest.h"
#include "platform/declarative/Views.h"
#include "platform/log/LogCapture.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"
#include "platform/widgetkit/WidgetCenter.h"
#include "platform/widgetkit/WidgetReloadListener.h"

#include <cstring>
#include <filesystem>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
namespace {

const std::string kind = "org.example.Widget";

// An entry that fills the widget with one grey level (0-255).
WidgetTimeline::Entry greyEntry(TimePoint date, int grey)
{
    // The level becomes a fraction for the colour (100 / 255 is about 0.392) and comes back as 100
    // from greyAt(). It is captured by value, since the view is built long after this call.
    return { date, [grey] { return declarative::ColorView(Color::grey(grey / 255.0)); } };
}

// A widget whose provider answers with the timelines the test queues, one per request, and the
// last one again when none is queued.
class ScriptedWidget {
public:
    WidgetConfiguration configuration()
    {
        // The placeholder is grey 10 and the snapshot grey 20, so neither can be taken for the
        // timelines' levels (100 and up). The timeline closure holds `this`, so the widget has to
        // outlive every host made from it.
        return { kind, "Example", "An example.", WidgetFamilies::defaultFamilies(),
            [](const TimelineProviderContext&) { return greyEntry({}, 10); },
            [](const TimelineProviderContext&, std::function<void(WidgetTimeline::Entry)> completion) { completion(greyEntry({}, 20)); },
            [this](const TimelineProviderContext& context, std::function<void(WidgetTimeline)> completion) {
                std::unique_lock lock(m_mutex);
                // The number of requests recorded so far is the index of the next answer: with two
                // timelines queued, the first three requests get 0, 1 and 1. answer() must have
                // queued at least one timeline before the first request, as size() - 1 wraps round
                // for an empty list.
                WidgetTimeline timeline = m_timelines[std::min(m_families.size(), m_timelines.size() - 1)];
                m_families.push_back(context.family);
                // Released before the completion, so that code it runs may call families() or
                // answer(): the mutex is not recursive.
                lock.unlock();
                completion(std::move(timeline));
            } };
    }
    void answer(std::vector<WidgetTimeline> timelines)
    {
        // The host asks on its provider queue while the test runs on the main thread, hence the
        // lock. The request count is not reset here, so a second call goes on from the index
        // reached.
        std::lock_guard lock(m_mutex);
        m_timelines = std::move(timelines);
    }
    std::vector<WidgetFamily> families()
    {
        std::lock_guard lock(m_mutex);
        return m_families;
    }

private:
    std::mutex m_mutex;
    std::vector<WidgetTimeline> m_timelines;
    std::vector<WidgetFamily> m_families;
};

class WidgetHostTests : public OffscreenWindowTest {
protected:
    int shownGrey(WidgetHost& host, WidgetFamily family = WidgetFamily::systemSmall)
    {
        // Lets an answer from the provider queue reach the main run loop and be drawn before the
        // pixels are read. Without presented pixels the result is -1, which no grey level equals.
        // The family must be placed, as its window is dereferenced.
        environment.runUntilIdle();
        const Bitmap* pixels = offscreen->presentedBitmap(*host.window(family));
        return pixels ? pixels->greyAt(pixels->pixelsWide() / 2, pixels->pixelsHigh() / 2) : -1;
    }

    TemporaryDirectory m_runtime;
    // Declared after m_runtime, whose path it reads: members are built in the order of
    // declaration.
    ScopedEnvironmentVariable m_runtimeVariable { "XDG_RUNTIME_DIR", m_runtime.path().string() };
    ScriptedWidget widget;
};

TEST_F(WidgetHostTests, ShowsEachPlacedFamilyInADesktopWidgetOfItsSize)
{
    widget.answer({ { { greyEntry(environment.now(), 100) }, TimelineReloadPolicy::never() } });
    // Medium is listed twice on purpose: the repeat must give neither a second window nor a second
    // request, as the check of families() shows.
    auto host = WidgetHost::create(widget.configuration(), { WidgetFamily::systemMedium, WidgetFamily::systemSmall, WidgetFamily::systemMedium });
    host->start();
    EXPECT_EQ(shownGrey(*host, WidgetFamily::systemMedium), 100);
    EXPECT_EQ(shownGrey(*host, WidgetFamily::systemSmall), 100);
    EXPECT_FALSE(host->window(WidgetFamily::systemLarge));
    EXPECT_EQ(widget.families(), (std::vector { WidgetFamily::systemMedium, WidgetFamily::systemSmall }));
    for (auto family : { WidgetFamily::systemMedium, WidgetFamily::systemSmall }) {
        auto window = host->window(family);
        EXPECT_EQ(window->kind(), WindowKind::desktopWidget);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->frame().size, WidgetFamilies::size(family));
    }
    // Stacked down the right edge, the medium one on top.
    EXPECT_GT(host->window(WidgetFamily::systemMedium)->frame().minY(), host->window(WidgetFamily::systemSmall)->frame().maxY());
}

TEST_F(WidgetHostTests, MovesThroughTheEntriesAndReloadsWhenThePolicySays)
{
    const TimePoint start = environment.now();
    // In seconds from the start: grey 100 at 0, 150 at 30, a new request at 60, whose answer is
    // grey 200 at once.
    widget.answer({
        { { greyEntry(start, 100), greyEntry(start + seconds(30), 150) }, TimelineReloadPolicy::after(start + seconds(60)) },
        { { greyEntry(start + seconds(60), 200) }, TimelineReloadPolicy::atEnd() },
    });
    auto host = WidgetHost::create(widget.configuration(), { WidgetFamily::systemSmall });
    host->start();
    EXPECT_EQ(shownGrey(*host), 100);
    environment.advanceBy(seconds(29.9));
    EXPECT_EQ(shownGrey(*host), 100);
    // 29.9 + 0.1 reaches the second entry's date. It belongs to the same timeline, so the request
    // count stays at 1.
    environment.advanceBy(seconds(0.1));
    EXPECT_EQ(shownGrey(*host), 150);
    EXPECT_EQ(host->timelineRequestCount(), 1);
    environment.advanceBy(seconds(30));
    EXPECT_EQ(host->timelineRequestCount(), 2);
    EXPECT_EQ(shownGrey(*host), 200);
    // At its end (a date that has come), the timeline is asked for again no sooner than the
    // minimum interval: the host does not spin.
    environment.advanceBy(seconds(WidgetHost::minimumReloadInterval - 0.1));
    EXPECT_EQ(host->timelineRequestCount(), 2);
    // 4.9 + 0.1 makes the full 5 seconds since the second request, which lets the third one go.
    environment.advanceBy(seconds(0.1));
    EXPECT_EQ(host->timelineRequestCount(), 3);
}

TEST_F(WidgetHostTests, ShowsThePlaceholderUntilTheFirstTimelineAndCoalescesReloadsInFlight)
{
    widget.answer({ { { greyEntry(environment.now(), 100) }, TimelineReloadPolicy::never() } });
    auto host = WidgetHost::create(widget.configuration(), { WidgetFamily::systemSmall });
    host->start();
    // The placeholder is drawn before the first answer is handled on the main run loop.
    host->window(WidgetFamily::systemSmall)->displayIfNeeded();
    const Bitmap* placeholder = offscreen->presentedBitmap(*host->window(WidgetFamily::systemSmall));
    ASSERT_TRUE(placeholder);
    // The first two tens are the pixel's position, the last is the placeholder's grey level.
    EXPECT_EQ(placeholder->greyAt(10, 10), 10);
    // The first request is still in flight, as the main run loop has not handled its answer. Both
    // calls fold into one follow-up request, so the count ends at 2 and not 3.
    host->reloadTimelines();
    host->reloadTimelines();
    EXPECT_EQ(shownGrey(*host), 100);
    EXPECT_EQ(host->timelineRequestCount(), 2);
    environment.advanceBy(seconds(3600));
    EXPECT_EQ(host->timelineRequestCount(), 2);
}

TEST_F(WidgetHostTests, TheWidgetCentreReachesEveryHostOfTheKindOverItsSocket)
{
    widget.answer({ { { greyEntry(environment.now(), 100) }, TimelineReloadPolicy::never() } });
    auto host = WidgetHost::create(widget.configuration(), { WidgetFamily::systemSmall });
    host->start();
    environment.runUntilIdle();
    auto folder = WidgetReloadListener::folder();
    ASSERT_TRUE(folder);
    EXPECT_TRUE(std::filesystem::exists(*folder + "/" + kind + "@" + std::to_string(getpid())));

    // A socket left by a host that has gone, and one of another kind.
    const std::string stale = *folder + "/" + kind + "@999999999";
    // bind() creates the file and close() leaves it in place, just as a process that ended without
    // cleaning up would.
    int leftBehind = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address { };
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, stale.c_str());
    ASSERT_EQ(bind(leftBehind, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(leftBehind);

    EXPECT_EQ(WidgetCenter::shared()->reloadTimelines("org.example.Other"), 0);
    // The result counts the hosts reached: the live one, not the stale socket, whose file this
    // same call removes.
    EXPECT_EQ(WidgetCenter::shared()->reloadTimelines(kind), 1);
    EXPECT_FALSE(std::filesystem::exists(stale));
    // The datagram waits in the socket until the main run loop reads it, so the second request
    // shows only after this.
    environment.runUntilIdle();
    EXPECT_EQ(host->timelineRequestCount(), 2);

    // Dropping the last reference closes the host's listener, which removes its socket; with the
    // stale one gone too, the folder ends up empty.
    host.reset();
    LogCapture capture;
    EXPECT_EQ(WidgetCenter::shared()->reloadTimelines(kind), 0);
    EXPECT_TRUE(capture.contains("reload of all timelines of kind " + kind + " (no widget host is running)"));
    EXPECT_TRUE(std::filesystem::is_empty(*folder));
}

TEST(WidgetReloadListener, KnowsTheSocketsOfAKind)
{
    // The part after the @ must be digits and at least one, and the kind must match whole: a
    // longer and a shorter kind both fail.
    const std::pair<const char*, bool> names[] = {
        { "org.example.Widget@123", true }, { "org.example.Widget@", false }, { "org.example.Widget@12a", false },
        { "org.example.WidgetX@123", false }, { "org.example.Widget", false }, { "org.example@123", false },
    };
    for (auto [name, matches] : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(WidgetReloadListener::isSocketOfKind(name, kind), matches);
    }
}

}
}
