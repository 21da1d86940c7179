#pragma once

#include "platform/appkit/WindowSystem.h"
#include "platform/base/Subscription.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace platform {

struct Event;
class XcbConnection;
class XcbKeyboard;

// The window system of an X display, over one shared XcbConnection. Every window is an X window
// of the root's visual that shows the bitmap the model rendered (copied with PutImage, so its
// pixels are those of an offscreen render); pointer and key events on it come back as the model's
// events. The kinds map to EWMH window types and states:
//
//     titled         _NET_WM_WINDOW_TYPE_NORMAL, closable (WM_DELETE_WINDOW)
//     modalDialog    _NET_WM_WINDOW_TYPE_DIALOG, _NET_WM_STATE_MODAL, transient for the application
//     popupMenu      override-redirect, _NET_WM_WINDOW_TYPE_POPUP_MENU, no focus (WM_HINTS input
//                    false); holds the pointer and keyboard while shown, so that a click elsewhere
//                    reaches it (outside its bounds) and can dismiss it
//     strip          override-redirect, _NET_WM_WINDOW_TYPE_NOTIFICATION, _NET_WM_STATE_ABOVE, no
//                    focus (WM_HINTS input false); raises itself whenever another window covers it
//     desktopWidget  _NET_WM_WINDOW_TYPE_NORMAL, undecorated (_MOTIF_WM_HINTS), _NET_WM_STATE_BELOW,
//                    _STICKY, _SKIP_TASKBAR, _SKIP_PAGER, on every desktop (_NET_WM_DESKTOP)
//     panel          _NET_WM_WINDOW_TYPE_UTILITY, transient for the application
//
// Points become pixels at the scale factor of the desktop's Xft.dpi (96 = 1), read when the system
// is made; the model's screen is the primary RandR monitor. A window manager's move or resize is
// told to the model (Window::setFrame), its close button becomes Window::performClose().
//
// Main thread only.
class WindowSystemX11 : public WindowSystem, public std::enable_shared_from_this<WindowSystemX11> {
public:
    // None when the connection's screen has no visual that bitmaps can be copied to as they are
    // (a true-colour root visual of 24 or 32 bits in the client's byte order); the caller says so.
    static std::shared_ptr<WindowSystemX11> create(std::shared_ptr<XcbConnection>);
    // The window system on $DISPLAY (the chooser's X11 branch); none, with one log line that says
    // why windows are drawn offscreen instead, when no server answers or its visual cannot be used.
    static std::shared_ptr<WindowSystemX11> createOnDisplay();
    ~WindowSystemX11() override;

    std::string name() const override { return "x11"; }
    double backingScaleFactor() const override { return m_scaleFactor; }
    Rect primaryScreenFrame() const override;

    void show(Window&) override;
    void update(Window&) override;
    void present(Window&, const Bitmap&) override;
    void hide(Window&) override;
    void forget(Window&) override;

    XcbConnection& connection() const { return *m_connection; }
    // The same connection, for what else shows itself on this display (the system tray's icons).
    const std::shared_ptr<XcbConnection>& sharedConnection() const { return m_connection; }
    // The X window that shows `window`; none before it was first shown or after it was forgotten.
    std::optional<std::uint32_t> xWindow(const Window&) const;

private:
    // A place on the root window, in pixels.
    struct Geometry {
        int x = 0, y = 0, width = 0, height = 0;
        friend bool operator==(const Geometry&, const Geometry&) = default;
    };
    struct Entry {
        std::uint32_t id = 0;
        Geometry geometry;
        // The sequence number of the last ConfigureWindow sent; notifications from before the
        // server processed it are stale.
        unsigned int configureSequence = 0;
        bool mapped = false;
        std::optional<Bitmap> bitmap;
        std::string title;
    };
    struct Click {
        std::uint32_t time = 0;
        std::uint8_t button = 0;
        int x = 0, y = 0, count = 0;
    };

    WindowSystemX11(std::shared_ptr<XcbConnection>, double scaleFactor, Rect primaryMonitor);
    void createWindow(Window&, Entry&);
    void setKindProperties(Window&, const Entry&);
    void place(Window&, Entry&);
    void configure(Entry&, const Geometry&, std::uint16_t mask);
    void setTitle(Entry&, const std::string&);
    void putImage(const Entry&);
    void grabInput(const Entry&);
    void releaseInput();

    // Turns the server's events into the model's (in the .cpp file, which alone sees xcb's types).
    struct EventHandling;
    friend struct EventHandling;
    Window* windowOf(std::uint32_t) const;
    void deliver(Window&, const Event&);
    Point locationIn(const Entry&, int x, int y) const;
    Geometry geometryOf(const Rect& frame) const;
    Rect frameOf(const Geometry&) const;

    std::shared_ptr<XcbConnection> m_connection;
    std::unique_ptr<XcbKeyboard> m_keyboard;
    double m_scaleFactor;
    // The primary monitor, in pixels of the root.
    Rect m_primaryMonitor;
    std::uint32_t m_leader = 0;
    // WM_CLASS of every window: the program's name as instance and class.
    std::string m_windowClass;
    std::uint32_t m_gc = 0;
    std::uint32_t m_grabbing = 0;
    Click m_lastClick;
    std::map<const Window*, Entry> m_windows;
    Subscription m_handler;
};

}
