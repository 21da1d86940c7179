/*
 * Tests the D-Bus presenter end to end against a private bus daemon. One connection carries the
 * items and a second plays watcher and host, so calls, signals and names really pass through the
 * daemon. The fake watcher appends each registered bus name to m_registered, which the tests wait
 * on before they query the item. Since replies arrive through the run loop, results are awaited
 * with runUntil() rather than read at once.
 */
#include "platform/statusnotifier/StatusNotifierItem.h"

#include "platform/appkit/Menu.h"
#include "platform/appkit/MenuItem.h"
#include "platform/appkit/MenuView.h"
#include "platform/appkit/OffscreenWindowSystem.h"
#include "platform/appkit/Window.h"
#include "platform/dbus/DBusConnection.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/statusnotifier/StatusBar.h"
#include "platform/statusnotifier/StatusBarButton.h"
#include "platform/statusnotifier/StatusItem.h"
#include "platform/statusnotifier/TestSwatch.h"
#include "platform/testsupport/PrivateBusDaemon.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace platform {
namespace {

// A private session bus with a connection that plays the status notifier watcher and the host.
class StatusNotifierItemTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_itemBus = DBusConnection::connect(m_daemon.address());
        m_host = DBusConnection::connect(m_daemon.address());
        ASSERT_TRUE(m_itemBus && m_host);
        startWatcher();
        // The factory puts items on the private bus instead of the user's session bus. The watcher
        // already runs, so a new item can register without further steps.
        m_bar = StatusBar::create([this](StatusItem& item) { return std::make_unique<StatusNotifierItem>(item, m_itemBus); });
    }

    // Also called in the middle of a test to play a restarted watcher; m_registered is kept, so a
    // second registration shows as a size of 2.
    void startWatcher()
    {
        bool owned = false;
        m_watcherName = m_host->requestName(StatusNotifierItem::watcherName, [&](bool result) { owned = result; });
        m_watcher = m_host->exportObject("/StatusNotifierWatcher",
            { { StatusNotifierItem::watcherName, {},
                { { "RegisterStatusNotifierItem", [this](const DBusValue::Elements& arguments) {
                       m_registered.push_back(*arguments.at(0).stringValue());
                       return DBusReply {};
                   } } } } });
        ASSERT_TRUE(m_environment.runUntil([&] { return owned; }));
    }

    void stopWatcher()
    {
        // Both subscriptions end, so the watcher's object goes and its name loses its owner, which
        // is what the item watches for.
        m_watcher.reset();
        m_watcherName.reset();
    }

    // Makes an asynchronous call look synchronous by running the loop until the answer comes. If
    // none comes, the expectation fails and the caller gets a "timeout" error instead of an empty
    // optional.
    DBusReply call(const std::string& destination, const std::string& path, const std::string& interface, const std::string& member, DBusValue::Elements arguments = {})
    {
        std::optional<DBusReply> reply;
        auto pending = m_host->call({ destination, path, interface, member, std::move(arguments) }, [&](const DBusReply& answer) { reply = answer; });
        EXPECT_TRUE(m_environment.runUntil([&] { return reply.has_value(); }));
        return reply.value_or(DBusReply { DBusError { "timeout", "no reply" }, {} });
    }

    std::optional<DBusValue> itemProperty(const std::string& name)
    {
        // Asks the item that registered last, so at least one registration must have arrived
        // before this is called.
        auto reply = call(m_registered.back(), StatusNotifierItem::itemPath, "org.freedesktop.DBus.Properties", "Get",
            { DBusValue::string(StatusNotifierItem::itemInterface), DBusValue::string(name) });
        if (reply.error || reply.arguments.empty())
            return std::nullopt;
        // Properties.Get wraps its result in a variant; unwrapping it lets tests compare plain
        // values.
        return reply.arguments[0].unwrapped();
    }

    bool nameHasOwner(const std::string& name)
    {
        // The daemon itself is asked, so the answer does not rest on what the item believes. An
        // error reply counts as no owner.
        auto reply = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner", { DBusValue::string(name) });
        return !reply.arguments.empty() && reply.arguments[0].boolValue().value_or(false);
    }

    // Declared first and so destroyed last: the bar, the subscriptions and the connections go
    // before the daemon and the run loop they use.
    TestEnvironment m_environment;
    PrivateBusDaemon m_daemon;
    std::shared_ptr<DBusConnection> m_itemBus;
    std::shared_ptr<DBusConnection> m_host;
    Subscription m_watcherName;
    Subscription m_watcher;
    std::vector<std::string> m_registered;
    std::shared_ptr<StatusBar> m_bar;
};

TEST_F(StatusNotifierItemTest, RegistersWithTheWatcherAndAgainAfterItRestarts)
{
    auto item = m_bar->statusItemWithLength(StatusItem::variableLength);
    ASSERT_TRUE(m_environment.runUntil([&] { return m_registered.size() == 1; }));
    // Only the prefix is compared, because the serial number goes on counting across tests in one
    // process.
    EXPECT_TRUE(m_registered[0].starts_with("org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-"));
    EXPECT_EQ(itemProperty("Menu"), DBusValue::objectPath("/MenuBar"));
    EXPECT_EQ(itemProperty("ItemIsMenu"), DBusValue::boolean(false));
    EXPECT_EQ(itemProperty("Status"), DBusValue::string("Active"));

    stopWatcher();
    // Lets the item hear that the name has no owner before a new owner appears.
    m_environment.runUntilIdle();
    startWatcher();
    ASSERT_TRUE(m_environment.runUntil([&] { return m_registered.size() == 2; }));
    // The name is made once per presenter, so a restarted watcher gets the same one.
    EXPECT_EQ(m_registered[1], m_registered[0]);
}

TEST_F(StatusNotifierItemTest, AHiddenItemReleasesItsNameAndAShownOneRegistersAgain)
{
    auto item = m_bar->statusItemWithLength(26);
    ASSERT_TRUE(m_environment.runUntil([&] { return m_registered.size() == 1; }));
    const std::string name = m_registered[0];

    item->setVisible(false);
    // Releasing the name takes a trip over the bus, so the daemon is polled until it agrees.
    EXPECT_TRUE(m_environment.runUntil([&] { return !nameHasOwner(name); }));
    item->setVisible(true);
    ASSERT_TRUE(m_environment.runUntil([&] { return m_registered.size() == 2; }));
    // Showing the item again uses the old name, which the presenter kept while hidden.
    EXPECT_TRUE(nameHasOwner(name));
}

TEST_F(StatusNotifierItemTest, TheIconIsTheButtonAtTwoScalesStraightARGBAndFollowsItsContent)
{
    auto item = m_bar->statusItemWithLength(26);
    auto swatch = std::make_shared<TestSwatch>(Color { 1, 0, 0, 0.5 });
    item->button()->addSubview(swatch);
    item->button()->setTitle("87%");
    std::vector<std::string> signals;
    // Matches on the interface alone, so the icon, tool tip and label signals are all collected.
    auto newIcon = m_host->matchSignal({ .interface = StatusNotifierItem::itemInterface }, [&](const DBusSignal& signal) { signals.push_back(signal.member); });
    // The item was exported as it was made, before it had the swatch or title. Waiting for a
    // signal as well as the registration makes sure that the properties read below include them.
    ASSERT_TRUE(m_environment.runUntil([&] { return m_registered.size() == 1 && !signals.empty(); }));

    auto pixmaps = itemProperty("IconPixmap");
    ASSERT_TRUE(pixmaps && pixmaps->elements());
    ASSERT_EQ(pixmaps->elements()->size(), 2u);
    for (int scale : { 1, 2 }) {
        // Pixmaps come in the order of their scales, so scale 1 is at index 0 and scale 2 at index
        // 1.
        const auto& fields = *(*pixmaps->elements())[scale - 1].elements();
        EXPECT_EQ(fields[0].signedValue(), 26 * scale);
        EXPECT_EQ(fields[1].signedValue(), 22 * scale);
        auto bytes = fields[2].bytesValue().value();
        // Four bytes a pixel: 2288 bytes at scale 1 and 9152 at scale 2.
        ASSERT_EQ(bytes.size(), size_t(26 * 22 * 4 * scale * scale));
        // Top left: inside the swatch, half-transparent pure red, not premultiplied.
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<std::uint8_t> { 128, 255, 0, 0 }));
        // Top right: outside it, clear.
        EXPECT_EQ(bytes[(26 * scale - 1) * 4], 0);
    }
    EXPECT_EQ(itemProperty("XAyatanaLabel"), DBusValue::string("87%"));
    const auto toolTip = itemProperty("ToolTip").value();
    // Field 2 is the tool tip's text; no tool tip was set, so it falls back to the title.
    EXPECT_EQ((*toolTip.elements())[2], DBusValue::string("87%"));

    // Forgets the earlier signals, so the NewIcon counted next can only come from a later update.
    signals.clear();
    swatch->setColor(Color { 0, 0, 1, 1 });
    ASSERT_TRUE(m_environment.runUntil([&] { return std::ranges::count(signals, "NewIcon") == 1; }));
    const auto blue = itemProperty("IconPixmap").value();
    const auto bytes = (*(*blue.elements())[0].elements())[2].bytesValue().value();
    // Opaque blue in the order alpha, red, green, blue.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<std::uint8_t> { 255, 0, 0, 255 }));
}

TEST_F(StatusNotifierItemTest, ALeftClickOpensTheMenuInOurPopupWindowWhereTheHostSays)
{
    auto screen = std::make_shared<OffscreenWindowSystem>(2.0, Rect { 0, 0, 1280, 800 });
    // Must be in force when the click arrives, since popUpMenu() takes the scale and screen height
    // from the shared window system.
    ScopedOverride windowSystem(WindowSystem::sharedOverride(), std::shared_ptr<WindowSystem>(screen));
    auto item = m_bar->statusItemWithLength(26);
    auto menu = std::make_shared<Menu>();
    menu->addItem(std::make_shared<MenuItem>("Battery Preferences…"));
    item->setMenu(menu);
    ASSERT_TRUE(m_environment.runUntil([&] { return m_registered.size() == 1; }));

    // Pixels from the screen's top left: (200, 100) is (100, 750) in points from its bottom left.
    auto reply = call(m_registered[0], StatusNotifierItem::itemPath, StatusNotifierItem::itemInterface, "Activate", { DBusValue::int32(200), DBusValue::int32(100) });
    EXPECT_FALSE(reply.error);
    m_environment.runUntilIdle();
    auto windows = screen->visibleWindows();
    // The button's own window is not counted: it belongs to the item's private canvas, not to this
    // screen.
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->kind(), WindowKind::popupMenu);
    EXPECT_EQ(windows[0]->frame().origin.x, 100);
    // The origin is the bottom left corner, so the height is added to reach the top edge: 800 -
    // 100 / 2 = 750.
    EXPECT_EQ(windows[0]->frame().origin.y + windows[0]->frame().size.height, 750);
    EXPECT_TRUE(menu->isOpen());
    // Closes the menu before the test's window system goes away, and checks that the menu notices.
    MenuView::closeOpenMenu();
    EXPECT_FALSE(menu->isOpen());
}

}
}
