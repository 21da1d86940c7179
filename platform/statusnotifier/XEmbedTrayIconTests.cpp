/*
 * Runs the tray icon against a real X server, with TestTrayManager as the tray. The icon and the
 * manager use separate connections, as two programs would, so the tests wait for a state by
 * running the environment until it holds. They check docking, pixels, clicks, and the icon's life
 * across tray restarts and visibility changes.
 */
#include "platform/statusnotifier/XEmbedTrayIcon.h"

#include "platform/appkit/Menu.h"
#include "platform/appkit/MenuItem.h"
#include "platform/appkit/MenuView.h"
#include "platform/appkit/WindowSystemX11.h"
#include "platform/appkit/XcbTestDisplay.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/statusnotifier/StatusBar.h"
#include "platform/statusnotifier/StatusBarButton.h"
#include "platform/statusnotifier/StatusItem.h"
#include "platform/statusnotifier/TestSwatch.h"
#include "platform/statusnotifier/TestTrayManager.h"

#include <cmath>
#include <gtest/gtest.h>

namespace platform {
namespace {

// Opaque colours as 0xAARRGGBB, the layout of the pixels that pixelAt() returns.
constexpr std::uint32_t red = 0xffff0000;
constexpr std::uint32_t blue = 0xff0000ff;

// Rows are bytesPerRow() apart, which may be more than the width times 4. The point must lie
// inside the bitmap.
std::uint32_t pixelAt(const Bitmap& bitmap, int x, int y)
{
    return reinterpret_cast<const std::uint32_t*>(bitmap.data() + y * bitmap.bytesPerRow())[x];
}

// The helper's side on a connection of its own to a private Xvfb, with the X11 window system for
// its popup menus; the test's tray managers use the display's connection.
class XEmbedTrayIconTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_itemConnection = XcbConnection::open(m_display.server().displayName());
        ASSERT_TRUE(m_itemConnection);
        m_windowSystem = WindowSystemX11::create(m_itemConnection);
        ASSERT_TRUE(m_windowSystem) << "Xvfb's screen has no visual for the X11 window system";
        // In place before the bar exists, so that menus opened from its items use this window
        // system.
        m_windowSystemOverride.emplace(WindowSystem::sharedOverride(), std::shared_ptr<WindowSystem>(m_windowSystem));
        // The bar makes each item's presenter through this function, which is what lets iconOf()
        // cast it.
        m_bar = StatusBar::create([this](StatusItem& item) { return std::make_unique<XEmbedTrayIcon>(item, m_itemConnection, m_windowSystem->backingScaleFactor()); });
    }

    // A test that fails with its menu open would otherwise leave it open while the fixture is
    // taken down.
    void TearDown() override { MenuView::closeOpenMenu(); }

    std::shared_ptr<StatusItem> makeItem()
    {
        auto item = m_bar->statusItemWithLength(26);
        // A red square in the middle, the button transparent on either side of it.
        m_swatch = std::make_shared<TestSwatch>(Color { 1, 0, 0, 1 }, Rect { 2, 0, 22, 22 });
        item->button()->addSubview(m_swatch);
        return item;
    }
    XEmbedTrayIcon& iconOf(StatusItem& item) { return *static_cast<XEmbedTrayIcon*>(item.presenter()); }

    // Waits until the manager holds `count` dock requests, the last one embedded and drawn: its
    // centre pixel is `centre`.
    bool waitForIcon(TestTrayManager& manager, size_t count, std::uint32_t centre, int width, int height)
    {
        // The count is compared exactly, so an unexpected second dock request fails the wait.
        return m_environment.runUntil([&] {
            if (manager.dockRequests().size() != count)
                return false;
            auto image = imageOf(manager.dockRequests().back());
            return image && image->pixelsWide() == width && image->pixelsHigh() == height && pixelAt(*image, width / 2, height / 2) == centre;
        });
    }

    // The window's pixels, opaque unless it has 32 bits; none while it is not viewable.
    std::optional<Bitmap> imageOf(xcb_window_t window)
    {
        auto* c = m_display.connection().connection();
        xcb_generic_error_t* error = nullptr;
        // The window may be gone already. Taking the error here keeps it out of the connection's
        // event queue, and freeing a null pointer does nothing.
        XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), &error));
        std::free(error);
        if (!geometry)
            return std::nullopt;
        return m_display.connection().image(window, geometry->width, geometry->height);
    }

    bool windowExists(xcb_window_t window)
    {
        auto* c = m_display.connection().connection();
        xcb_generic_error_t* error = nullptr;
        // No geometry reply means that the id names no window.
        XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), &error));
        std::free(error);
        return geometry != nullptr;
    }

    // Destroyed from the last member to the first: the bar goes before the window system and the
    // icon's connection, and these before the display.
    TestEnvironment m_environment;
    XcbTestDisplay m_display;
    std::shared_ptr<XcbConnection> m_itemConnection;
    std::shared_ptr<WindowSystemX11> m_windowSystem;
    std::optional<ScopedOverride<std::shared_ptr<WindowSystem>>> m_windowSystemOverride;
    std::shared_ptr<StatusBar> m_bar;
    std::shared_ptr<TestSwatch> m_swatch;
};

TEST_F(XEmbedTrayIconTest, DocksAndDrawsTheButtonOverTheTrayAtTheSizeTheTrayGivesAndAgainAtEachChange)
{
    // The manager is there before the item, so the icon finds it in its constructor and not
    // through an announcement.
    TestTrayManager manager(m_display, 100, 0, 24, 24);
    auto item = makeItem();
    ASSERT_TRUE(waitForIcon(manager, 1, red, 24, 24));
    const xcb_window_t icon = manager.dockRequests()[0];
    EXPECT_EQ(icon, iconOf(*item).iconWindow());
    // Read over the manager's connection, as another program would see it.
    auto info = m_display.connection().property(icon, m_display.connection().atom("_XEMBED_INFO"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->bytes, (std::vector<std::uint8_t> { 0, 0, 0, 0, 1, 0, 0, 0 })) << "version 0, XEMBED_MAPPED";
    // 26 × 22 points fit 24 pixels wide (21 high, from row 1): the rows above and below and the
    // button's transparent margin show the tray.
    auto image = m_display.windowImage(icon);
    EXPECT_EQ(pixelAt(image, 12, 0), TestTrayManager::background);
    EXPECT_EQ(pixelAt(image, 12, 23), TestTrayManager::background);
    EXPECT_EQ(pixelAt(image, 0, 12), TestTrayManager::background);
    EXPECT_EQ(pixelAt(image, 12, 2), red);

    // The dock count stays 1 in the next two waits: a new colour or size is drawn in the same
    // window.
    m_swatch->setColor({ 0, 0, 1, 1 });
    ASSERT_TRUE(waitForIcon(manager, 1, blue, 24, 24));
    manager.resizeIcon(48, 48);
    ASSERT_TRUE(waitForIcon(manager, 1, blue, 48, 48));
    image = m_display.windowImage(icon);
    // The scale is now 48 / 26, about 1.85, so the button is 41 pixels high and covers rows 3 to
    // 43: row 42 is inside it and row 46 below it.
    EXPECT_EQ(pixelAt(image, 24, 42), blue) << "drawn at twice the size";
    EXPECT_EQ(pixelAt(image, 24, 46), TestTrayManager::background);
}

TEST_F(XEmbedTrayIconTest, DrawsInTheTraysArgbVisualWithTransparentMargins)
{
    std::optional<xcb_visualid_t> argb;
    // Looks for a depth of 32 that has visuals and takes its first one to advertise.
    for (auto depths = xcb_screen_allowed_depths_iterator(&m_display.connection().screen()); depths.rem; xcb_depth_next(&depths)) {
        if (depths.data->depth == 32 && xcb_depth_visuals_length(depths.data) > 0)
            argb = xcb_depth_visuals(depths.data)[0].visual_id;
    }
    ASSERT_TRUE(argb) << "Xvfb offers no 32-bit visual";
    TestTrayManager manager(m_display, 100, 0, 24, 24, argb);
    auto item = makeItem();
    ASSERT_TRUE(m_environment.runUntil([&] {
        if (manager.dockRequests().empty())
            return false;
        auto image = imageOf(manager.dockRequests()[0]);
        return image && pixelAt(*image, 12, 12) == red;
    }));
    auto image = imageOf(manager.dockRequests()[0]);
    ASSERT_TRUE(image);
    // The corner lies outside the scaled button. In a 32-bit window no tray grey is drawn under
    // it, so the pixel is 0 and not the background colour.
    EXPECT_EQ(pixelAt(*image, 0, 0), 0u) << "transparent where the button is";
}

TEST_F(XEmbedTrayIconTest, AClickOnTheIconOpensTheMenuAtThePointer)
{
    TestTrayManager manager(m_display, 100, 0, 24, 24);
    auto item = makeItem();
    auto menu = std::make_shared<Menu>();
    menu->addItem(std::make_shared<MenuItem>("Battery Preferences…"));
    item->setMenu(menu);
    ASSERT_TRUE(waitForIcon(manager, 1, red, 24, 24));
    // A second view of the same menu gives the size by which the popup is looked for below.
    const Size size = MenuView(menu).fittingSize();
    for (std::uint8_t button : { 1, 3 }) {
        SCOPED_TRACE(int(button));
        // The socket covers x 100 to 123 and y 0 to 23 on the screen, so this point is on the
        // icon.
        m_display.click(110, 12, button);
        ASSERT_TRUE(m_environment.runUntil([&] { return menu->isOpen(); }));
        EXPECT_TRUE(m_environment.runUntil([&] {
            return m_display.originOfViewableWindow(std::ceil(size.width), std::ceil(size.height)) == std::pair(110, 12);
        }));
        // The second button must open the menu itself, not find it still open.
        MenuView::closeOpenMenu();
        // The menu's pointer grab has ended at the server before the next click comes.
        m_itemConnection->sync();
    }
}

TEST_F(XEmbedTrayIconTest, DocksWhenATrayAppearsAgainWhenItRestartsAndOnlyWhileVisible)
{
    auto item = makeItem();
    // Without a tray the item still works, but creates no window.
    m_environment.runUntilIdle();
    EXPECT_FALSE(iconOf(*item).hasManager());
    EXPECT_EQ(iconOf(*item).iconWindow(), 0u);

    auto first = std::make_unique<TestTrayManager>(m_display, 100, 0, 24, 24);
    // This tray comes after the item, so docking depends on its MANAGER message.
    ASSERT_TRUE(waitForIcon(*first, 1, red, 24, 24));
    const xcb_window_t firstIcon = first->dockRequests()[0];
    // Destroys the socket with the icon in it and the selection's owner; the icon has to notice
    // both.
    first.reset();
    ASSERT_TRUE(m_environment.runUntil([&] { return !iconOf(*item).hasManager() && !windowExists(firstIcon); }));

    // Another size than the first tray's, so the wait shows that the icon took the new one.
    TestTrayManager second(m_display, 300, 0, 32, 32);
    ASSERT_TRUE(waitForIcon(second, 1, red, 32, 32));

    item->setVisible(false);
    const xcb_window_t secondIcon = second.dockRequests()[0];
    ASSERT_TRUE(m_environment.runUntil([&] { return !windowExists(secondIcon); }));
    item->setVisible(true);
    // Hiding destroyed the window, so the same manager gets a second request, from a new one.
    ASSERT_TRUE(waitForIcon(second, 2, red, 32, 32));
}

}
}
