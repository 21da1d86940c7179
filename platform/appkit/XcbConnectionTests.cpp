/*
 * Checks the connection against an X server run for the test: properties are changed on a small
 * window, and the resulting events and values are read back. Delivery depends on the main run
 * loop, so each test turns the loop before it counts events. Loss of the server and displays that
 * can't be opened are covered too.
 */
#include "platform/appkit/XcbConnection.h"

#include "platform/appkit/XcbTestDisplay.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/log/LogCapture.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// The window is never mapped; property changes are reported for it all the same, provided the
// event mask selects them.
xcb_window_t createWindow(XcbConnection& connection, std::uint32_t eventMask)
{
    xcb_window_t window = xcb_generate_id(connection.connection());
    xcb_create_window(connection.connection(), XCB_COPY_FROM_PARENT, window, connection.root(), 0, 0, 10, 10, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &eventMask);
    return window;
}

// Reads the bytes as 32-bit atoms, so it is meant for properties of format 32: 8 bytes give two
// atoms.
std::vector<xcb_atom_t> atomsOf(const XcbProperty& property)
{
    const auto* atoms = reinterpret_cast<const xcb_atom_t*>(property.bytes.data());
    return { atoms, atoms + property.bytes.size() / sizeof(xcb_atom_t) };
}

TEST(XcbConnection, HandsServerEventsToItsHandlersOnTheMainRunLoop)
{
    XcbTestDisplay display;
    auto& connection = display.connection();
    xcb_window_t window = createWindow(connection, XCB_EVENT_MASK_PROPERTY_CHANGE);
    std::vector<xcb_atom_t> changed;
    // Declared ahead of the first handler, which captures it by reference and resets it. Handlers
    // run in the order they were added, so the second is gone before its turn at the very first
    // event and its count stays 0.
    Subscription second;
    auto first = connection.addEventHandler([&](const xcb_generic_event_t& event) {
        // The top bit of the type marks events sent by another client; masking it off leaves the
        // event code.
        if ((event.response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
            changed.push_back(reinterpret_cast<const xcb_property_notify_event_t&>(event).atom);
        second.reset(); // removed while an event is handled: not called for this one
    });
    int secondCalls = 0;
    second = connection.addEventHandler([&](const xcb_generic_event_t&) { ++secondCalls; });

    connection.setAtomsProperty(window, "_NET_WM_WINDOW_TYPE", { connection.atom("_NET_WM_WINDOW_TYPE_DIALOG") });
    connection.setTextProperty(window, "_NET_WM_NAME", "Réglages");
    ASSERT_TRUE(display.runUntil([&] { return changed.size() == 2; }));

    EXPECT_EQ(changed, (std::vector { connection.atom("_NET_WM_WINDOW_TYPE"), connection.atom("_NET_WM_NAME") }));
    EXPECT_EQ(secondCalls, 0);
    auto type = connection.property(window, connection.atom("_NET_WM_WINDOW_TYPE"));
    ASSERT_TRUE(type);
    EXPECT_EQ(atomsOf(*type), std::vector { connection.atom("_NET_WM_WINDOW_TYPE_DIALOG") });
    auto name = connection.property(window, connection.atom("_NET_WM_NAME"));
    ASSERT_TRUE(name);
    EXPECT_EQ(std::string(name->bytes.begin(), name->bytes.end()), "Réglages");
    EXPECT_EQ(connection.atomName(connection.atom("_NET_WM_NAME")), "_NET_WM_NAME");
    // This property was never set on the window, so none is expected rather than an empty value.
    EXPECT_FALSE(connection.property(window, connection.atom("WM_HINTS")));
}

// Events that a round trip reads into xcb's queue leave the socket quiet; they are still served.
TEST(XcbConnection, ServesEventsReadDuringARoundTrip)
{
    XcbTestDisplay display;
    auto& connection = display.connection();
    xcb_window_t window = createWindow(connection, XCB_EVENT_MASK_PROPERTY_CHANGE);
    int changes = 0;
    auto handler = connection.addEventHandler([&](const xcb_generic_event_t& event) {
        changes += (event.response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
    });
    connection.setCardinalsProperty(window, "_NET_WM_PID", { 42 });
    connection.atomName(XCB_ATOM_WM_NAME); // waits for a reply, reading the event before it
    // The event already sits in xcb's queue, so only the drain scheduled by atomName() can deliver
    // it on this turn.
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(changes, 1);
}

TEST(XcbConnection, OpeningADisplayWithoutAServerGivesNone)
{
    // The first name is well formed but has no server behind it; the second has no display number
    // that could be parsed.
    EXPECT_FALSE(XcbConnection::open(":4093"));
    EXPECT_FALSE(XcbConnection::open("not a display"));
}

TEST(XcbConnection, StopsWatchingWhenTheServerGoesAway)
{
    XcbTestDisplay display;
    LogCapture capture;
    display.server().stop();
    // Turning the loop is what lets the connection notice the closed socket; that same pass logs
    // the loss and drops the watch.
    ASSERT_TRUE(display.runUntil([&] { return display.connection().hasError(); }));
    EXPECT_FALSE(RunLoop::main().runUntilIdle()); // the dead socket is no longer served
    EXPECT_EQ(capture.count("the connection to the X server was lost"), 1u);
}

}
}
