#include "platform/statusnotifier/StatusAreaPresenter.h"

#include "platform/appkit/XcbTestDisplay.h"
#include "platform/dbus/DBusConnection.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/log/LogCapture.h"
#include "platform/statusnotifier/StatusBar.h"
#include "platform/statusnotifier/StatusItem.h"
#include "platform/statusnotifier/StatusNotifierItem.h"
#include "platform/statusnotifier/TestTrayManager.h"
#include "platform/statusnotifier/XEmbedTrayIcon.h"
#include "platform/testsupport/PrivateBusDaemon.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace platform {
namespace {

class StatusAreaPresenterTest : public testing::Test {
protected:
    std::shared_ptr<StatusItem> makeItem(std::shared_ptr<DBusConnection> bus)
    {
        m_bar = StatusBar::create([bus, this](StatusItem& item) { return std::make_unique<StatusAreaPresenter>(item, bus, m_display.sharedConnection()); });
        return m_bar->statusItemWithLength(26);
    }
    StatusAreaPresenter& presenterOf(StatusItem& item) { return *static_cast<StatusAreaPresenter*>(item.presenter()); }

    TestEnvironment m_environment;
    XcbTestDisplay m_display;
    std::shared_ptr<StatusBar> m_bar;
};

TEST_F(StatusAreaPresenterTest, ShowsTheItemInTheSystemTrayUntilAWatcherAppearsAndAgainWhenItGoes)
{
    PrivateBusDaemon daemon;
    auto host = DBusConnection::connect(daemon.address());
    TestTrayManager tray(m_display, 100, 0, 24, 24);
    auto item = makeItem(DBusConnection::connect(daemon.address()));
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
    ASSERT_TRUE(m_environment.runUntil([&] { return owned && registered.size() == 1 && !presenterOf(*item).trayIcon(); }));
    EXPECT_EQ(registered[0], presenterOf(*item).statusNotifierItem()->busName());

    watcherName.reset();
    ASSERT_TRUE(m_environment.runUntil([&] { return tray.dockRequests().size() == 2; }));
}

TEST_F(StatusAreaPresenterTest, WithNeitherWatcherNorTrayLogsOnceAndDocksInATrayThatAppears)
{
    LogCapture capture;
    auto item = makeItem(nullptr);
    m_environment.runUntilIdle();
    auto nowhere = [&] {
        auto entries = capture.entries();
        return std::ranges::count_if(entries, [](const auto& entry) { return entry.message.find("no system tray") != std::string::npos; });
    };
    EXPECT_EQ(nowhere(), 1);
    EXPECT_FALSE(presenterOf(*item).statusNotifierItem());
    item->setVisible(false);
    item->setVisible(true);

    TestTrayManager tray(m_display, 100, 0, 24, 24);
    ASSERT_TRUE(m_environment.runUntil([&] { return tray.dockRequests().size() == 1; }));
    EXPECT_EQ(nowhere(), 1);
}

}
}
