/*
 * Runs the controller against a real X server: key presses go through the server to the X11 event
 * tap, and the resulting strip is checked as an X window. Two kinds of waiting are mixed. Events
 * and window mapping come from the server and are awaited with runUntil, while the hold time is
 * advanced by hand in the test environment. The window system and tap overrides must be in place
 * before the monitor and controller are created, as these use the shared ones.
 */
#include "helper/touchbar/TouchBarController.h"

#include "helper/touchbar/TouchBarTestSupport.h"
#include "platform/appkit/Window.h"
#include "platform/appkit/WindowSystemX11.h"
#include "platform/appkit/XcbTestDisplay.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/eventtap/EventTapX11.h"
#include "platform/touchbar/Scrubber.h"
#include "platform/touchbar/TouchBar.h"

#include <gtest/gtest.h>

namespace ampora {
namespace {

using namespace platform;

constexpr std::uint32_t shiftKey = 0xffe1, controlKey = 0xffe3;

// Asks the server, not the window object. A failed request gives a null reply and counts as not
// mapped; viewable also requires that the window's ancestors are mapped.
bool isMapped(XcbConnection& connection, xcb_window_t window)
{
    auto* c = connection.connection();
    XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

TEST(TouchBarControllerX11, ControlHeldOnTheServerShowsTheStripAlongTheBottomAndShiftHidesIt)
{
    TestEnvironment environment;
    XcbTestDisplay display;
    auto system = WindowSystemX11::create(display.sharedConnection());
    ASSERT_TRUE(system) << "Xvfb's screen has no visual for the X11 window system";
    ScopedOverride chosenSystem(WindowSystem::sharedOverride(), std::shared_ptr<WindowSystem>(system));
    // The tap gets a connection of its own to the same display.
    auto tap = EventTapX11::create(XcbConnection::open(display.server().displayName()));
    ASSERT_TRUE(tap) << "no keyboard extension on the Xvfb";
    ScopedOverride chosenTap(EventTap::sharedOverride(), std::shared_ptr<EventTap>(tap));
    std::uint64_t lastFlags = 0;
    int changes = 0;
    // A second listener beside the monitor's. Its counter tells the test when a key change has
    // come through the server.
    auto seen = tap->tapFlagsChanged([&](const FlagsChangedEvent& event) {
        lastFlags = event.flags;
        ++changes;
    });

    auto delegate = std::make_shared<ListDelegate>();
    delegate->add("Keyboard", 90);
    delegate->add("Mouse", 30, true);
    delegate->add("Phone", 0);
    auto center = HotKeyCenter::create();
    auto controller = TouchBarController::create(builtHelperBundle(), [center] { return center; });
    controller->setDelegate(delegate);
    controller->setShouldShowInTouchBar(true);
    controller->applyShowInTouchBarPreference();

    display.pressKey(controlKey);
    ASSERT_TRUE(display.runUntil([&] { return changes == 1; })) << "the tap delivered no change";
    EXPECT_EQ(lastFlags, ModifierFlags::control);
    // 1.4 s is just short of the hold time; the 0.1 s added next completes the 1.5 s.
    environment.advanceBy(seconds(1.4));
    EXPECT_FALSE(controller->isShown());
    environment.advanceBy(seconds(0.1));
    ASSERT_TRUE(controller->isShown());

    auto window = controller->touchBar()->stripWindow();
    ASSERT_TRUE(window);
    auto id = system->xWindow(*window);
    ASSERT_TRUE(id);
    ASSERT_TRUE(display.runUntil([&] { return isMapped(display.connection(), *id); })) << "the strip was not mapped";
    auto* c = display.connection().connection();
    XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, *id), nullptr));
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->x, 0);
    // X measures y downward from the top, so y + height = 800 places the strip's lower edge on the
    // bottom edge of the screen, across its full width of 1280.
    EXPECT_EQ(geometry->y + geometry->height, 800);
    EXPECT_EQ(geometry->width, 1280);
    auto* scrubber = dynamic_cast<Scrubber*>(controller->touchBar()->templateItems().front()->view().get());
    ASSERT_TRUE(scrubber);
    ASSERT_EQ(scrubber->numberOfItems(), 3);
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(scrubber->itemViewAt(index)->frame().size, (Size { 260, 30 }));

    display.pressKey(shiftKey);
    ASSERT_TRUE(display.runUntil([&] { return changes == 2; }));
    EXPECT_EQ(lastFlags, ModifierFlags::control | ModifierFlags::shift);
    EXPECT_FALSE(controller->isShown());
    // The controller's state changes at once, but the unmapping has to be carried out by the
    // server, hence the wait.
    EXPECT_TRUE(display.runUntil([&] { return !isMapped(display.connection(), *id); })) << "the strip stayed mapped";
    display.releaseKey(shiftKey);
    display.releaseKey(controlKey);
    // The two releases bring the count from 2 to 4. Waiting for them lets the events arrive while
    // the counters and the controller still exist.
    display.runUntil([&] { return changes == 4; });
}

}
}
