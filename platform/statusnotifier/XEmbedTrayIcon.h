#pragma once

#include "platform/base/Subscription.h"
#include "platform/statusnotifier/StatusItemPresenter.h"

#include <cstdint>
#include <memory>

namespace platform {

class XcbConnection;

// Presents a status item as an icon in the X11 system tray: the XEmbed tray that i3bar and older
// panels speak. While the item is visible and a tray manager owns the selection
// _NET_SYSTEM_TRAY_S<screen>, the icon is a window of ours (with _XEMBED_INFO, mapped) that the
// manager was asked to dock (SYSTEM_TRAY_REQUEST_DOCK) and embeds. It shows the status button
// scaled to fit the size the tray gives it and centred, drawn again at each change of the button,
// the item's length or the icon's size; it is drawn in the manager's visual when that is a 32-bit
// one (_NET_SYSTEM_TRAY_VISUAL), else over the tray's own background. A left or right click
// (on release) opens the item's menu in our popup-menu window at the pointer, as Activate does.
//
// When the manager goes (a panel that quits or restarts), the icon window goes with it; when one
// announces itself (MANAGER on the root window) the icon docks again, in the new manager.
//
//     auto icon = std::make_unique<XEmbedTrayIcon>(item, x11->sharedConnection(), x11->backingScaleFactor());
//
// Shares the X11 window system's connection; asks the tray for the item's size at `scale` pixels per
// point (the window system's). Main thread only; the item's presenter owns it.
class XEmbedTrayIcon final : public StatusItemPresenter {
public:
    XEmbedTrayIcon(StatusItem& item, std::shared_ptr<XcbConnection> connection, double scale);
    ~XEmbedTrayIcon() override;
    XEmbedTrayIcon(const XEmbedTrayIcon&) = delete;
    XEmbedTrayIcon& operator=(const XEmbedTrayIcon&) = delete;

    void statusItemDidChange(StatusItem& item, Change change) override;

    // Whether a tray manager owns the selection now.
    bool hasManager() const { return m_manager != 0; }
    // The icon's X window; 0 while it is not docked.
    std::uint32_t iconWindow() const { return m_icon; }

private:
    struct Events;
    friend struct Events;

    void findManager();
    void dock();
    void undock();
    void forgetIcon();
    void draw();

    StatusItem& m_item;
    const std::shared_ptr<XcbConnection> m_connection;
    const double m_scale;
    std::uint32_t m_selection = 0;
    std::uint32_t m_manager = 0;
    std::uint32_t m_icon = 0;
    std::uint32_t m_colormap = 0;
    std::uint32_t m_gc = 0;
    std::uint8_t m_depth = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_viewable = false;
    Subscription m_events;
};

}
