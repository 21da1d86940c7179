#pragma once

#include "platform/base/ScopedOverride.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Rect.h"

#include <memory>
#include <string>

namespace platform {

class Window;

// What shows windows. The object model keeps every piece of state; a backend only presents each
// window's bitmap and reports input back, on the main thread, by calling window.sendEvent(event)
// (locations in the window's points, bottom-left origin) and window.performClose() when the user
// closes it.
//
// The backend of the process (shared()) is chosen once: a test's override, else
// AMPORA_WINDOW_SYSTEM=offscreen, else X11 when DISPLAY is set and the server answers, else
// offscreen with one log line.
//
// A window calls, in its life: show() when it is ordered front (the first call creates what the
// backend needs), update() when its frame, title or kind-dependent placement changes, present()
// with each new rendering (pixels at backingScaleFactor(), the size of its frame), hide() when it is
// ordered out, forget() when it is closed or destroyed (the backend drops every reference to it).
//
// Main thread only.
class WindowSystem {
public:
    static std::shared_ptr<WindowSystem> shared();
    static OverrideSlot<std::shared_ptr<WindowSystem>>& sharedOverride();
    // The choice shared() makes from the environment (not the override), made anew: for tests.
    static std::shared_ptr<WindowSystem> choose();

    virtual ~WindowSystem() = default;

    // "offscreen", "x11".
    virtual std::string name() const = 0;
    // Pixels per point of every window.
    virtual double backingScaleFactor() const = 0;
    // The primary screen's rectangle in points, origin 0,0 at its bottom left.
    virtual Rect primaryScreenFrame() const = 0;

    virtual void show(Window& window) = 0;
    virtual void update(Window& window) = 0;
    virtual void present(Window& window, const Bitmap& pixels) = 0;
    // Whether present() needs the window's pixels. A window system that only hears that a window
    // displayed again answers false: its windows are then laid out, never drawn, and present()
    // is given an empty bitmap (no drawing library is touched for them).
    virtual bool presentsPixels() const { return true; }
    virtual void hide(Window& window) = 0;
    virtual void forget(Window& window) = 0;
};

} // namespace platform
