#pragma once

#include "platform/appkit/Responder.h"
#include "platform/appkit/WindowKind.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Rect.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {

class View;
class ViewController;
class WindowDelegate;
class WindowSystem;

// A window of one of six kinds (WindowKind) holding a content view. The window keeps all state;
// the window system (WindowSystem::shared(), or the one given to create) only shows its bitmap and
// reports input back through sendEvent().
//
//     auto window = Window::create(WindowKind::titled, { 0, 0, 480, 300 });
//     window->setTitle("General");
//     window->setContentView(pane->view());
//     window->makeKeyAndOrderFront();
//
// `frame` is the content's rectangle on the screen in points, origin at the bottom left of the
// primary screen (decorations are the window system's). A strip keeps its height and spans the
// bottom edge of the primary screen while it is shown.
//
// Drawing: a change (View::setNeedsDisplay) schedules one display on the main run loop, which lays
// the content out, renders it into a bitmap at the window system's scale and presents it (only
// laid out, when the window system presents no pixels);
// displayIfNeeded() does that at once. Events: sendEvent() routes a mouse down to the deepest view
// under it (which becomes the first responder when it takes focus on click), the drags and the up
// that follow to that same view, moves to the view under the pointer (the content view when it is
// over none, and for mouseExited), keys to the first responder; keys nobody handles reach the
// window: Return presses the default button, Tab and Shift-Tab move the focus. While an event is
// handled it is the application's current event.
//
// The application lists every window that is not closed (weakly: whoever made the window owns it).
// Closing the last visible window asks the application delegate whether to terminate
// (applicationShouldTerminateAfterLastWindowClosed). Main thread only (checked in debug builds).
class Window : public Responder, public std::enable_shared_from_this<Window> {
public:
    static std::shared_ptr<Window> create(WindowKind kind, const Rect& contentRect, std::shared_ptr<WindowSystem> windowSystem = nullptr);
    // A titled window whose content is the controller's view, sized to the controller's preferred
    // content size (or the view's size when it has none).
    static std::shared_ptr<Window> windowWithContentViewController(std::shared_ptr<ViewController> controller);
    ~Window() override;

    WindowKind kind() const { return m_kind; }
    WindowSystem& windowSystem() const { return *m_windowSystem; }

    const std::string& title() const { return m_title; }
    void setTitle(std::string title);

    Rect frame() const { return m_frame; }
    void setFrame(const Rect& frame);
    void setContentSize(Size size);
    void center();

    std::shared_ptr<View> contentView() const { return m_contentView; }
    void setContentView(std::shared_ptr<View> view);
    std::shared_ptr<ViewController> contentViewController() const { return m_contentViewController; }
    void setContentViewController(std::shared_ptr<ViewController> controller);

    // None: the system's window background colour.
    std::optional<Color> backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<Color> color);

    std::shared_ptr<WindowDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<WindowDelegate> delegate) { m_delegate = std::move(delegate); }

    // Showing. Ordering front calls viewWillAppear / viewDidAppear of the content view controller.
    void makeKeyAndOrderFront();
    void orderFront();
    void orderOut();
    bool isVisible() const { return m_isVisible; }
    bool isKeyWindow() const;
    // Popup menus and strips never become key.
    bool canBecomeKeyWindow() const;
    // Asks the delegate (windowShouldClose), then closes.
    void performClose();
    // Hides the window for good, tells the delegate (windowWillClose) and the application.
    void close();
    bool isClosed() const { return m_isClosed; }

    // The view that receives keys first; a view of this window or none (the window itself).
    Responder* firstResponder() const { return m_firstResponder; }
    // False when `responder` refuses (acceptsFirstResponder).
    bool makeFirstResponder(Responder* responder);
    // Moves the first responder to the next (direction 1) or previous (-1) view that accepts it, in
    // the order of the view tree, wrapping around; Tab and Shift-Tab do this.
    void selectNextKeyView(int direction);

    double backingScaleFactor() const;
    void setViewsNeedDisplay();
    void displayIfNeeded();
    // The content, laid out and drawn over the background, at the backing scale factor.
    Bitmap renderBitmap();

    // Delivers an event from the window system (or a test).
    void sendEvent(const Event& event);

    void keyDown(const Event& event) override;

private:
    friend class View;

    Window(WindowKind kind, const Rect& frame, std::shared_ptr<WindowSystem> windowSystem);
    void scheduleDisplay();
    // For a window system that presents no pixels: the content laid out, and an empty bitmap.
    Bitmap layOutWithoutDrawing();
    // Lays the content out; the returned reference keeps the window alive while its caller goes on.
    std::shared_ptr<Window> layOutContent();
    void viewWillGo(View* view);
    void placeStrip();

    WindowKind m_kind;
    std::shared_ptr<WindowSystem> m_windowSystem;
    std::string m_title;
    Rect m_frame;
    std::shared_ptr<View> m_contentView;
    std::shared_ptr<ViewController> m_contentViewController;
    std::optional<Color> m_backgroundColor;
    std::weak_ptr<WindowDelegate> m_delegate;
    Responder* m_firstResponder = nullptr;
    // The view that took the last mouse down, until the matching up.
    View* m_mouseView = nullptr;
    bool m_isVisible = false;
    bool m_isClosed = false;
    bool m_displayScheduled = false;
    bool m_needsDisplay = true;
};

} // namespace platform
