/*
 * Checks where a status item shows up as watchers, trays and window systems come and go. It runs
 * real counterparts: a private bus daemon, an X display with a test tray manager, and a folder for
 * offscreen pictures. Each test makes its item through makeItem, whose StatusBar builds a
 * StatusAreaPresenter around the given bus, and then waits for dock requests, registrations, log
 * lines or a file.
 */
#include "platform/statusnotifier/StatusAreaPresenter.h"

#include "platform/appkit/OffscreenWindowSystem.h"
#include "platform/appkit/WindowSystemX11.h"
#include "platform/appkit/XcbTestDisplay.h"
#include "platform/dbus/DBusConnection.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/log/LogCapture.h"
#include "platform/statusnotifier/StatusBar.h"
#include "platform/statusnotifier/StatusBarButton.h"
#include "platform/statusnotifier/StatusItem.h"
#include "platform/statusnotifier/StatusNotifierItem.h"
#include "platform/statusnotifier/TestSwatch.h"
#include "platform/statusnotifier/TestTrayManager.h"
#include "platform/statusnotifier/XEmbedTrayIcon.h"
#include "platform/testsupport/PrivateBusDaemon.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

namespace platform {
namespace {

// The process's window system is X11 on a private Xvfb, unless a test chooses another.
class StatusAreaPresenterTest : public testing::Test {
protected:
    // The bar is kept in the fixture and not returned, so it lives as long as the test uses the
    // item.
    std::shared_ptr<StatusItem> makeItem(std::shared_ptr<DBusConnection> bus)
    {
        m_bar = StatusBar::create([bus](StatusItem& item) { return std::make_unique<StatusAreaPresenter>(item, bus); });
        return m_bar->statusItemWithLength(26);
    }
    // The cast holds because makeItem's factory makes no other kind of presenter.
    StatusAreaPresenter& presenterOf(StatusItem& item) { return *static_cast<StatusAreaPresenter*>(item.presenter()); }
    static size_t linesContaining(const LogCapture& capture, const std::string& text)
    {
        auto entries = capture.entries();
        return std::ranges::count_if(entries, [&](const auto& entry) { return entry.message.find(text) != std::string::npos; });
    }

    TestEnvironment m_environment;
    XcbTestDisplay m_display;
    // Declared after the display because it uses the display's connection, and so also destroyed
    // before it. The optional lets a test put another window system in its place.
    std::optional<ScopedOverride<std::shared_ptr<WindowSystem>>> m_windowSystem { std::in_place, WindowSystem::sharedOverride(),
        std::shared_ptr<WindowSystem>(WindowSystemX11::create(m_display.sharedConnection())) };
    std::shared_ptr<StatusBar> m_bar;
};

TEST_F(StatusAreaPresenterTest, ShowsTheItemInTheSystemTrayUntilAWatcherAppearsAndAgainWhenItGoes)
{
    PrivateBusDaemon daemon;
    // The watcher gets a connection of its own, so it meets the item over the bus as a separate
    // client would.
    auto host = DBusConnection::connect(daemon.address());
    TestTrayManager tray(m_display, 100, 0, 24, 24);
    auto item = makeItem(DBusConnection::connect(daemon.address()));
    // The first dock request shows that the tray is used while the bus has no watcher.
    ASSERT_TRUE(m_environment.runUntil([&] { return tray.dockRequests().size() == 1; }));
    EXPECT_TRUE(presenterOf(*item).statusNotifierItem());

    std::vector<std::string> registered;
    bool owned = false;
    auto watcherName = host->requestName(StatusNotifierItem::watcherName, [&](bool result) { owned = result; });
    auto watcher = host->exportObject("/StatusNotifierWatcher",
        { { StatusNotifierItem::watcherName, {},
            { { "RegisterStatusNotifierItem", [&](const DBusValue::Elements& arguments) {
                   registered.push_back(*arguments.at(0).stringValue());
                   return DBusReply {};
               } } } } });
    ASSERT_TRUE(m_environment.runUntil([&] { return owned && registered.size() == 1 && !presenterOf(*item).standIn(); }));
    EXPECT_EQ(registered[0], presenterOf(*item).statusNotifierItem()->busName());

    // Gives up the watcher name. The old tray icon was destroyed, so coming back takes a new one,
    // which shows as a second dock request.
    watcherName.reset();
    ASSERT_TRUE(m_environment.runUntil([&] { return tray.dockRequests().size() == 2; }));
}

TEST_F(StatusAreaPresenterTest, WithNeitherWatcherNorTrayLogsOnceAndDocksInATrayThatAppears)
{
    LogCapture capture;
    auto item = makeItem(nullptr);
    m_environment.runUntilIdle();
    EXPECT_EQ(linesContaining(capture, "no system tray"), 1u);
    EXPECT_FALSE(presenterOf(*item).statusNotifierItem());
    // Hiding and showing the item must not lead to a second log line, which the last count checks.
    item->setVisible(false);
    item->setVisible(true);

    // The tray starts after the item, so the docking below proves that the waiting icon notices a
    // new manager.
    TestTrayManager tray(m_display, 100, 0, 24, 24);
    ASSERT_TRUE(m_environment.runUntil([&] { return tray.dockRequests().size() == 1; }));
    EXPECT_EQ(linesContaining(capture, "no status notifier watcher"), 1u);
}

TEST_F(StatusAreaPresenterTest, DrawnOffscreenIntoAFolderTheItemIsAPictureThere)
{
    TemporaryDirectory folder;
    auto offscreen = std::make_shared<OffscreenWindowSystem>(2.0, Rect { 0, 0, 1280, 800 }, folder.path());
    m_windowSystem.emplace(WindowSystem::sharedOverride(), std::shared_ptr<WindowSystem>(offscreen));
    LogCapture capture;
    auto item = makeItem(nullptr);
    // Added once the first picture may already exist, so the comparison below fails unless a
    // change of the button draws it again.
    item->button()->addSubview(std::make_shared<TestSwatch>(Color { 1, 0, 0, 1 }, Rect { 2, 5, 22, 12 }));
    const auto path = folder.path() / "status-item.png";
    m_environment.runUntilIdle();
    // Reads the file afresh at each call; the ASSERT_TRUE checks stop the test before an
    // undecodable picture is dereferenced.
    auto written = [&] {
        std::ifstream file(path, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return Bitmap::fromPNGData(bytes);
    };
    ASSERT_TRUE(written());
    EXPECT_EQ(*written(), item->button()->renderBitmap(2.0));
    EXPECT_EQ(linesContaining(capture, "the status item shows as the picture " + path.string()), 1u);

    item->setLength(60);
    m_environment.runUntilIdle();
    ASSERT_TRUE(written());
    // A length of 60 points at scale 2 gives 120 pixels.
    EXPECT_EQ(written()->pixelsWide(), 120);
    item->setVisible(false);
    // Checked without running the queues first, so the file has to be gone by the time setVisible
    // returns.
    EXPECT_FALSE(std::filesystem::exists(path));
}

}
}
