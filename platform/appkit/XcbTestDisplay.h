#pragma once

#include "platform/appkit/XcbConnection.h"
#include "platform/graphics/Bitmap.h"
#include "platform/testsupport/XvfbServer.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace platform {

// For tests of the X11 backend: a private Xvfb, a connection to it on the main run loop, input
// through the XTest extension and windows read back with GetImage. Throws, as XvfbServer does,
// when the server cannot start or be reached, so such a test fails and says why.
//
//     XcbTestDisplay display;
//     ... show a window on display.sharedConnection() ...
//     display.click(40, 12);
//     ASSERT_TRUE(display.runUntil([&] { return clicked; }));
//
// Main thread only.
class XcbTestDisplay {
public:
    explicit XcbTestDisplay(int pixelsWide = 1280, int pixelsHigh = 800);
    ~XcbTestDisplay();

    XvfbServer& server() { return m_server; }
    XcbConnection& connection() { return *m_connection; }
    const std::shared_ptr<XcbConnection>& sharedConnection() { return m_connection; }

    // Serves the main run loop, waiting for the server in between, until `done` answers true;
    // false when it has not by `timeout`.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Moves the pointer to (x, y) of the screen and presses and releases `button` there.
    void click(int x, int y, std::uint8_t button = 1);
    void movePointer(int x, int y);
    void pressButton(std::uint8_t button);
    void releaseButton(std::uint8_t button);
    // Presses and releases the key that types `keysym` (pressing Shift first when the symbol is on
    // the shifted level). Fails the test when no key has the symbol.
    void typeKey(std::uint32_t keysym);
    // Presses, or releases, the key whose unshifted symbol is `keysym` (a modifier key held down,
    // for instance). Fails the test when no key has the symbol.
    void pressKey(std::uint32_t keysym);
    void releaseKey(std::uint32_t keysym);

    // The screen position (x, y of the top left corner) of a viewable top-level window of exactly
    // that size in pixels, of any client (another process's window, say); the last one when several
    // match, nullopt when none does.
    std::optional<std::pair<int, int>> originOfViewableWindow(int width, int height);
    // The window's pixels as an argb32 bitmap, every pixel opaque.
    Bitmap windowImage(xcb_window_t);

private:
    // The key code that types `keysym` and the symbol's level on it (0 unshifted, 1 shifted); key
    // code 0 when no key types it.
    std::pair<std::uint8_t, int> keycodeOf(std::uint32_t keysym);
    void fakeInput(std::uint8_t type, std::uint8_t detail, int x = 0, int y = 0);

    XvfbServer m_server;
    std::shared_ptr<XcbConnection> m_connection;
};

}
