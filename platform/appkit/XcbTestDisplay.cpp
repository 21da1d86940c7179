/*
 * Drives a private X server for tests: it fakes input with XTest, serves the main run loop until a
 * condition holds and reads windows back. Key input first looks a symbol up in the server's
 * keyboard mapping to find the key code to send. Input requests are buffered and flushed by the
 * public methods, while their effects come back as events that runUntil lets the run loop handle.
 * Calls here go straight to linked xcb functions rather than through the loaded table.
 */
#include "platform/appkit/XcbTestDisplay.h"

#include "platform/dispatch/RunLoop.h"

#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdexcept>

namespace platform {

namespace {

constexpr xcb_keysym_t shiftKeysym = 0xffe1;

}

// The server is built first because the connection needs its display name. Members are destroyed
// in reverse, so this object lets go of the connection before the server.
XcbTestDisplay::XcbTestDisplay(int pixelsWide, int pixelsHigh)
    : m_server(pixelsWide, pixelsHigh)
    , m_connection(XcbConnection::open(m_server.displayName()))
{
    if (!m_connection)
        throw std::runtime_error("XcbTestDisplay: cannot connect to the Xvfb at " + m_server.displayName());
}

XcbTestDisplay::~XcbTestDisplay()
{
    // Whatever the test left pending for the connection must not run after it.
    RunLoop::main().runUntilIdle();
}

// The condition is tested after serving the loop and before looking at the clock, so even a zero
// timeout gives it one chance.
bool XcbTestDisplay::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // Requests still in the output buffer must reach the server, or the wait below could be for an
    // answer to something never sent.
    m_connection->flush();
    while (true) {
        RunLoop::main().runUntilIdle();
        if (done())
            return true;
        // One wait lasts at most 100 ms, so `done` is also rechecked when its change came from
        // elsewhere than the server. With 250 ms left and a silent connection the waits are about
        // 100, 100 and 50 ms.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // Waits for the server to send something, not for time to pass: runUntilIdle serves it.
        pollfd polled { xcb_get_file_descriptor(m_connection->connection()), POLLIN, 0 };
        ::poll(&polled, 1, static_cast<int>(std::min<long>(left.count(), 100)));
    }
}

// `detail` is the button or key code; for motion, 0 means that x and y are absolute. The
// coordinates matter for motion only. Nothing is flushed here, so callers can queue several events
// and send them together.
void XcbTestDisplay::fakeInput(std::uint8_t type, std::uint8_t detail, int x, int y)
{
    xcb_test_fake_input(m_connection->connection(), type, detail, XCB_CURRENT_TIME, m_connection->root(), x, y, 0);
}

void XcbTestDisplay::movePointer(int x, int y)
{
    fakeInput(XCB_MOTION_NOTIFY, 0, x, y);
    m_connection->flush();
}

void XcbTestDisplay::pressButton(std::uint8_t button)
{
    fakeInput(XCB_BUTTON_PRESS, button);
    m_connection->flush();
}

void XcbTestDisplay::releaseButton(std::uint8_t button)
{
    fakeInput(XCB_BUTTON_RELEASE, button);
    m_connection->flush();
}

void XcbTestDisplay::click(int x, int y, std::uint8_t button)
{
    // The pointer moves first because a faked button press lands wherever the pointer is.
    movePointer(x, y);
    pressButton(button);
    releaseButton(button);
}

std::pair<std::uint8_t, int> XcbTestDisplay::keycodeOf(std::uint32_t keysym)
{
    auto* c = m_connection->connection();
    const xcb_setup_t* setup = xcb_get_setup(c);
    // Both ends count: key codes 8 to 255 make 248.
    int count = setup->max_keycode - setup->min_keycode + 1;
    XcbReply<xcb_get_keyboard_mapping_reply_t> mapping(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr));
    if (!mapping) {
        ADD_FAILURE() << "no keyboard mapping";
        return { 0, 0 };
    }
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perKeycode = mapping->keysyms_per_keycode;
    // The mapping is a flat table with one row of symbols per key code. With a lowest key code of
    // 8 and 7 symbols per row, index 211 is row 30, column 1: key code 38, level 1. The first
    // match wins, so the lowest key code having the symbol is used.
    for (int index = 0; index < count * perKeycode; ++index) {
        if (symbols[index] == keysym)
            return { setup->min_keycode + index / perKeycode, index % perKeycode };
    }
    // X key codes start at 8, so 0 can stand for "not found".
    return { 0, 0 };
}

void XcbTestDisplay::typeKey(std::uint32_t keysym)
{
    auto [keycode, level] = keycodeOf(keysym);
    std::uint8_t shift = keycodeOf(shiftKeysym).first;
    ASSERT_NE(keycode, 0) << "no key types keysym 0x" << std::hex << keysym;
    // Columns past 1 belong to further levels or groups that Shift alone doesn't reach. A failed
    // ASSERT returns at once, before any key has gone down.
    ASSERT_TRUE(level == 0 || (level == 1 && shift)) << "keysym 0x" << std::hex << keysym << " needs more than Shift";
    // Shift goes down before the key and comes up after it, so the server applies it to both key
    // events.
    if (level == 1)
        fakeInput(XCB_KEY_PRESS, shift);
    fakeInput(XCB_KEY_PRESS, keycode);
    fakeInput(XCB_KEY_RELEASE, keycode);
    if (level == 1)
        fakeInput(XCB_KEY_RELEASE, shift);
    m_connection->flush();
}

void XcbTestDisplay::pressKey(std::uint32_t keysym)
{
    // The level is ignored: the key goes down without Shift, and stays down until releaseKey is
    // called.
    auto keycode = keycodeOf(keysym).first;
    ASSERT_NE(keycode, 0) << "no key has keysym 0x" << std::hex << keysym;
    fakeInput(XCB_KEY_PRESS, keycode);
    m_connection->flush();
}

void XcbTestDisplay::releaseKey(std::uint32_t keysym)
{
    auto keycode = keycodeOf(keysym).first;
    ASSERT_NE(keycode, 0) << "no key has keysym 0x" << std::hex << keysym;
    fakeInput(XCB_KEY_RELEASE, keycode);
    m_connection->flush();
}

Bitmap XcbTestDisplay::windowImage(xcb_window_t window)
{
    auto* c = m_connection->connection();
    XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!geometry)
        throw std::runtime_error("XcbTestDisplay: no such window");
    // The size comes from the server, so the image covers the whole window without its border.
    auto bitmap = m_connection->image(window, geometry->width, geometry->height);
    if (!bitmap)
        throw std::runtime_error("XcbTestDisplay: cannot read the window's image");
    // The top byte of a window's pixels needn't hold alpha, so it is forced to opaque: 0x00336699
    // becomes 0xff336699. Rows are found through bytesPerRow because they may be padded.
    for (int y = 0; y < bitmap->pixelsHigh(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(bitmap->data() + y * bitmap->bytesPerRow());
        for (int x = 0; x < bitmap->pixelsWide(); ++x)
            row[x] |= 0xff000000u;
    }
    return *bitmap;
}

std::optional<std::pair<int, int>> XcbTestDisplay::originOfViewableWindow(int width, int height)
{
    auto* c = m_connection->connection();
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, m_connection->root()), nullptr);
    std::optional<std::pair<int, int>> origin;
    // Children of the root come in stacking order from the bottom up. The loop doesn't stop at a
    // match, so the topmost matching window wins.
    for (int index = 0; tree && index < xcb_query_tree_children_length(tree); ++index) {
        xcb_window_t window = xcb_query_tree_children(tree)[index];
        // Another client may destroy its window after the tree was read; the reply is then null
        // and the window is skipped. free accepts null.
        auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
        auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
        // Geometry is relative to the parent, here the root, so x and y are already screen
        // coordinates.
        if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE && geometry->width == width && geometry->height == height)
            origin = std::pair<int, int>(geometry->x, geometry->y);
        free(attributes);
        free(geometry);
    }
    free(tree);
    return origin;
}

}
