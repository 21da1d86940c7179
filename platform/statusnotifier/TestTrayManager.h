#pragma once

#include "platform/appkit/XcbConnection.h"
#include "platform/base/Subscription.h"

#include <optional>
#include <vector>

namespace platform {

class XcbTestDisplay;

// For tests: a tiny X11 system-tray manager on the test display's connection. It owns the
// selection _NET_SYSTEM_TRAY_S<screen>, announces itself (MANAGER on the root window), and embeds
// each icon that asks to dock (SYSTEM_TRAY_REQUEST_DOCK) in a socket window of its own at `origin`
// with a grey background, at the icon size it gives; it may advertise a visual for icons
// (_NET_SYSTEM_TRAY_VISUAL). Destroying it destroys its windows, which ends its ownership, as a
// panel that quits does. Main thread only.
class TestTrayManager {
public:
    static constexpr std::uint32_t background = 0xff808080;

    TestTrayManager(XcbTestDisplay& display, int x, int y, int iconWidth, int iconHeight,
        std::optional<xcb_visualid_t> advertisedVisual = std::nullopt);
    ~TestTrayManager();

    // Every icon window that asked to dock, in order; the last one is in the socket.
    const std::vector<xcb_window_t>& dockRequests() const { return m_dockRequests; }
    xcb_window_t socket() const { return m_socket; }
    // Gives the docked icon (and the socket) a new size, as a tray does when the panel changes.
    void resizeIcon(int width, int height);

private:
    void embed(xcb_window_t icon);

    XcbConnection& m_connection;
    int m_x, m_y, m_width, m_height;
    xcb_window_t m_owner = 0;
    xcb_window_t m_socket = 0;
    std::vector<xcb_window_t> m_dockRequests;
    Subscription m_events;
};

}
