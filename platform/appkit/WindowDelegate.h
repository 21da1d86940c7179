#pragma once

namespace platform {

class Window;

// What a window tells its delegate. Main thread. Every member has a neutral default.
class WindowDelegate {
public:
    virtual ~WindowDelegate() = default;
    // Asked before a close that the user (or performClose) starts; false keeps the window open.
    virtual bool windowShouldClose(Window&) { return true; }
    virtual void windowWillClose(Window&) { }
    virtual void windowDidResize(Window&) { }
    virtual void windowDidBecomeKey(Window&) { }
};

} // namespace platform
