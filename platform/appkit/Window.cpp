/*
 * Runs a window around a tree of views: it shows and hides it through a WindowSystem, hands events
 * to the views and draws the tree into a bitmap. A change calls setViewsNeedDisplay(), which
 * queues one run loop callback; displayIfNeeded() then lays out, draws if pixels are wanted and
 * presents the result. Closing is final, as orderFront() ignores a closed window. The first
 * responder and the pressed view are plain pointers that viewWillGo() must clear before a view
 * dies. orderFront(), close() and sendEvent() hold a reference to the window, because the code
 * they call may release it.
 */
#include "platform/appkit/Window.h"

#include "platform/appkit/Application.h"
#include "platform/appkit/Button.h"
#include "platform/appkit/View.h"
#include "platform/appkit/ViewController.h"
#include "platform/appkit/WindowDelegate.h"
#include "platform/appkit/WindowSystem.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/SystemColors.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace platform {

namespace {

// Searches depth first, a view before its subviews, so the first match in subview order wins if
// several buttons are marked as default. A disabled or hidden one is passed over and the search
// goes on.
Button* defaultButton(View& view)
{
    if (auto* button = dynamic_cast<Button*>(&view); button && button->isDefaultButton() && button->isEnabled() && !button->isHiddenOrHasHiddenAncestor())
        return button;
    for (auto& subview : view.subviews()) {
        if (Button* found = defaultButton(*subview))
            return found;
    }
    return nullptr;
}

} // namespace

std::shared_ptr<Window> Window::create(WindowKind kind, const Rect& contentRect, std::shared_ptr<WindowSystem> windowSystem)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (!windowSystem)
        windowSystem = WindowSystem::shared();
    std::shared_ptr<Window> window(new Window(kind, contentRect, std::move(windowSystem)));
    // The content view's frame is in window coordinates, so it starts at 0, 0 wherever contentRect
    // lies on the screen.
    window->setContentView(std::make_shared<View>(Rect { 0, 0, contentRect.size.width, contentRect.size.height }));
    Application::shared()->windowCreated(window);
    return window;
}

std::shared_ptr<Window> Window::windowWithContentViewController(std::shared_ptr<ViewController> controller)
{
    // Loads the view before anything else is read, since viewDidLoad() may set the preferred size
    // and the title used below.
    auto view = controller->view();
    Size size = controller->preferredContentSize();
    // One side at zero or less makes the whole size count as unset: 300 × 0 falls back to the
    // view's own width and height, not just its height.
    if (size.width <= 0 || size.height <= 0)
        size = view->frame().size;
    auto window = create(WindowKind::titled, { 0, 0, size.width, size.height });
    window->setTitle(controller->title());
    window->setContentViewController(std::move(controller));
    return window;
}

Window::Window(WindowKind kind, const Rect& frame, std::shared_ptr<WindowSystem> windowSystem)
    : m_kind(kind)
    , m_windowSystem(std::move(windowSystem))
    , m_frame(frame)
{
}

Window::~Window()
{
    // The view is shared and may outlive the window, so its pointer back is cleared. A closed
    // window has already been forgotten by the window system, hence the check below.
    if (m_contentView)
        m_contentView->setWindow(nullptr);
    if (!m_isClosed)
        m_windowSystem->forget(*this);
}

void Window::setTitle(std::string title)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    m_title = std::move(title);
    if (m_isVisible)
        m_windowSystem->update(*this);
}

void Window::setFrame(const Rect& frame)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (frame == m_frame)
        return;
    // Compared before m_frame is overwritten. A window that only moves is neither redrawn nor
    // reported to the delegate as resized.
    const bool resized = frame.size != m_frame.size;
    m_frame = frame;
    // For a visible strip only the height of the requested frame counts; placeStrip() replaces the
    // origin and width with the screen's.
    if (m_kind == WindowKind::strip && m_isVisible)
        placeStrip();
    if (m_contentView)
        m_contentView->setFrame({ 0, 0, m_frame.size.width, m_frame.size.height });
    if (m_isVisible)
        m_windowSystem->update(*this);
    if (resized) {
        setViewsNeedDisplay();
        if (auto delegate = m_delegate.lock())
            delegate->windowDidResize(*this);
    }
}

void Window::setContentSize(Size size)
{
    setFrame({ m_frame.origin, size });
}

void Window::center()
{
    Rect screen = m_windowSystem->primaryScreenFrame();
    // Rounds the origin to whole points. On a 1440 point wide screen starting at 0, a window 301
    // wide gets x = 720 - 150.5 = 569.5, which becomes 570.
    setFrame({ std::round(screen.center().x - m_frame.size.width / 2), std::round(screen.center().y - m_frame.size.height / 2), m_frame.size.width, m_frame.size.height });
}

void Window::setContentView(std::shared_ptr<View> view)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (view == m_contentView)
        return;
    if (m_contentView)
        m_contentView->setWindow(nullptr);
    m_contentView = std::move(view);
    if (m_contentView) {
        // Leaves any former superview first, so that the view has one place in one tree and its
        // frame can be read in window coordinates.
        m_contentView->removeFromSuperview();
        m_contentView->setFrame({ 0, 0, m_frame.size.width, m_frame.size.height });
        m_contentView->setWindow(this);
    }
    setViewsNeedDisplay();
}

void Window::setContentViewController(std::shared_ptr<ViewController> controller)
{
    m_contentViewController = std::move(controller);
    // A null controller is only dropped: the view it supplied stays as the content view until
    // another is set.
    if (m_contentViewController)
        setContentView(m_contentViewController->view());
}

void Window::setBackgroundColor(std::optional<Color> color)
{
    m_backgroundColor = color;
    setViewsNeedDisplay();
}

void Window::makeKeyAndOrderFront()
{
    orderFront();
    // Visibility is checked again because orderFront() does nothing for a closed window, and the
    // controller's appearance callbacks may have hidden this one.
    if (m_isVisible && canBecomeKeyWindow() && !isKeyWindow()) {
        Application::shared()->windowBecameKey(this);
        if (auto delegate = m_delegate.lock())
            delegate->windowDidBecomeKey(*this);
    }
}

void Window::orderFront()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (m_isClosed)
        return;
    // Already on screen, so it is only shown again; the appearance callbacks belong to the change
    // from hidden to visible.
    if (m_isVisible) {
        m_windowSystem->show(*this);
        return;
    }
    auto protectedThis = shared_from_this();
    if (m_contentViewController)
        m_contentViewController->viewWillAppear();
    // Must come before the display calls below, since scheduleDisplay() and displayIfNeeded() both
    // return at once while the window isn't visible.
    m_isVisible = true;
    if (m_kind == WindowKind::strip)
        placeStrip();
    m_windowSystem->show(*this);
    setViewsNeedDisplay();
    // Draws now instead of on the next run loop turn, so the content has been presented by the
    // time viewDidAppear() runs.
    displayIfNeeded();
    if (m_contentViewController)
        m_contentViewController->viewDidAppear();
}

void Window::orderOut()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (!m_isVisible)
        return;
    if (m_contentViewController)
        m_contentViewController->viewWillDisappear();
    m_isVisible = false;
    m_windowSystem->hide(*this);
    if (isKeyWindow())
        Application::shared()->windowBecameKey(nullptr);
}

bool Window::isKeyWindow() const
{
    return Application::shared()->keyWindow().get() == this;
}

bool Window::canBecomeKeyWindow() const
{
    return m_kind != WindowKind::popupMenu && m_kind != WindowKind::strip;
}

void Window::performClose()
{
    auto delegate = m_delegate.lock();
    // Without a living delegate the window closes unasked. Calling close() directly skips the
    // question too.
    if (delegate && !delegate->windowShouldClose(*this))
        return;
    close();
}

void Window::close()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (m_isClosed)
        return;
    // The delegate or windowClosed() may let go of the last other reference, and members are still
    // used in between.
    auto protectedThis = shared_from_this();
    if (auto delegate = m_delegate.lock())
        delegate->windowWillClose(*this);
    // Hides the window while the window system still knows it. m_isClosed is set afterwards and
    // also keeps the destructor from calling forget() a second time.
    orderOut();
    m_isClosed = true;
    m_windowSystem->forget(*this);
    Application::shared()->windowClosed(this);
}

bool Window::makeFirstResponder(Responder* responder)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // The window as its own first responder is stored as null; sendEvent() sends key events to the
    // window in that case.
    if (responder == this)
        responder = nullptr;
    if (responder == m_firstResponder)
        return true;
    // A refusal returns before the current responder is told to resign, so it keeps the focus.
    if (responder && !responder->acceptsFirstResponder())
        return false;
    if (m_firstResponder)
        m_firstResponder->resignedFirstResponder();
    m_firstResponder = responder;
    if (m_firstResponder)
        m_firstResponder->becameFirstResponder();
    setViewsNeedDisplay();
    return true;
}

double Window::backingScaleFactor() const
{
    return m_windowSystem->backingScaleFactor();
}

void Window::setViewsNeedDisplay()
{
    m_needsDisplay = true;
    scheduleDisplay();
}

void Window::scheduleDisplay()
{
    // One callback serves any number of changes: ten calls in one turn lead to one display.
    // Nothing is queued for a hidden window, but m_needsDisplay stays set for when it is shown.
    if (m_displayScheduled || !m_isVisible)
        return;
    m_displayScheduled = true;
    // Holds the window weakly, as it may be gone before the callback runs.
    RunLoop::main().perform([weakThis = weak_from_this()] {
        if (auto window = weakThis.lock()) {
            // Cleared before drawing, so that a change made during the display can queue another
            // callback.
            window->m_displayScheduled = false;
            window->displayIfNeeded();
        }
    });
}

void Window::displayIfNeeded()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (!m_isVisible || !m_needsDisplay)
        return;
    // Layout runs either way, so frames and layout callbacks don't depend on whether the window
    // system wants pixels.
    Bitmap pixels = m_windowSystem->presentsPixels() ? renderBitmap() : layOutWithoutDrawing();
    // Cleared after layout, so views marked while being laid out are served by this pass. The
    // callback queued for them then finds nothing to do.
    m_needsDisplay = false;
    m_windowSystem->present(*this, pixels);
}

Bitmap Window::layOutWithoutDrawing()
{
    layOutContent();
    return Bitmap(0, 0, PixelFormat::argb32);
}

std::shared_ptr<Window> Window::layOutContent()
{
    // Layout can run code that releases the window. The reference is returned so that
    // renderBitmap() can keep it until drawing is done.
    auto protectedThis = shared_from_this();
    if (m_contentView)
        m_contentView->layoutSubtreeIfNeeded();
    return protectedThis;
}

Bitmap Window::renderBitmap()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    auto protectedThis = layOutContent();
    const double scale = backingScaleFactor();
    // Rounds up so that a partial pixel at the edge gets a whole one: 100.25 points at scale 2 is
    // 200.5, hence 201 pixels.
    auto context = GraphicsContext::createBitmapContext(static_cast<int>(std::ceil(m_frame.size.width * scale)),
        static_cast<int>(std::ceil(m_frame.size.height * scale)), PixelFormat::argb32, scale);
    if (!context)
        return Bitmap(0, 0, PixelFormat::argb32);
    context->setFillColor(m_backgroundColor.value_or(SystemColors::windowBackground()));
    // Copies instead of blending, so a translucent background colour reaches the bitmap with its
    // own alpha.
    context->fillRect({ 0, 0, m_frame.size.width, m_frame.size.height }, CompositingOperation::copy);
    if (m_contentView)
        m_contentView->displayTree(*context);
    return context->bitmap();
}

void Window::sendEvent(const Event& event)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    auto protectedThis = shared_from_this();
    Application::CurrentEventScope scope(event);
    // Tests afresh at each call and gives null when there is no content view or none of its views
    // is hit.
    auto hit = [&]() -> View* { return m_contentView ? m_contentView->hitTest(event.locationInWindow) : nullptr; };
    switch (event.type) {
    case Event::Type::leftMouseDown:
        if (View* view = hit()) {
            if (canBecomeKeyWindow() && !isKeyWindow())
                makeKeyAndOrderFront();
            // Remembered before mouseDown() runs, so viewWillGo() can clear it if the handler
            // removes the view. Drags and the release go to this view even when the pointer has
            // left it.
            m_mouseView = view;
            if (view->becomesFirstResponderOnClick() && view->acceptsFirstResponder())
                makeFirstResponder(view);
            view->mouseDown(event);
        }
        break;
    case Event::Type::leftMouseDragged:
        if (m_mouseView)
            m_mouseView->mouseDragged(event);
        break;
    case Event::Type::leftMouseUp:
        // Emptied before the call, so a release without a press reaches no view and the handler
        // may remove its own view.
        if (View* view = std::exchange(m_mouseView, nullptr))
            view->mouseUp(event);
        break;
    case Event::Type::rightMouseDown:
        if (View* view = hit())
            view->rightMouseDown(event);
        break;
    case Event::Type::rightMouseUp:
        if (View* view = hit())
            view->rightMouseUp(event);
        break;
    case Event::Type::scrollWheel:
        if (View* view = hit())
            view->scrollWheel(event);
        break;
    case Event::Type::keyDown:
        // Key equivalents come first; a key that none of them takes goes to the first responder,
        // or to the window if there is none.
        if (!Application::shared()->performKeyEquivalent(event))
            (m_firstResponder ? m_firstResponder : this)->keyDown(event);
        break;
    case Event::Type::keyUp:
        (m_firstResponder ? m_firstResponder : this)->keyUp(event);
        break;
    case Event::Type::flagsChanged:
        (m_firstResponder ? m_firstResponder : this)->flagsChanged(event);
        break;
    // A move that hits no view falls through to the content view as well.
    case Event::Type::mouseMoved:
    case Event::Type::mouseExited:
        // Moves reach the view under the pointer; leaving the window reaches the content view.
        if (View* view = event.type == Event::Type::mouseMoved && hit() ? hit() : m_contentView.get())
            view->mouseMoved(event);
        break;
    case Event::Type::rightMouseDragged:
        break;
    }
}

void Window::keyDown(const Event& event)
{
    // Return and Enter press the default button, if there is one that can be clicked; Tab moves
    // the focus forwards, or backwards with Shift.
    if (event.specialKey == SpecialKey::returnKey || event.specialKey == SpecialKey::enter) {
        if (Button* button = m_contentView ? defaultButton(*m_contentView) : nullptr)
            button->performClick();
    } else if (event.specialKey == SpecialKey::tab) {
        selectNextKeyView((event.modifierFlags & ModifierFlags::shift) ? -1 : 1);
    }
}

void Window::selectNextKeyView(int direction)
{
    std::vector<View*> candidates;
    std::function<void(View&)> collect = [&](View& view) {
        // Returns before the subviews are visited, so a hidden view takes its whole subtree out of
        // the Tab order.
        if (view.isHidden())
            return;
        if (view.acceptsFirstResponder())
            candidates.push_back(&view);
        for (auto& subview : view.subviews())
            collect(*subview);
    };
    if (m_contentView)
        collect(*m_contentView);
    if (candidates.empty())
        return;
    auto current = std::find(candidates.begin(), candidates.end(), m_firstResponder);
    long count = static_cast<long>(candidates.size());
    // Without a current candidate, Tab starts at the first and Shift-Tab at the last. Otherwise it
    // wraps: from index 0 of 3 going back, (0 - 1 + 3) % 3 = 2. Adding count matters because %
    // keeps the sign of a negative number in C++.
    long index = current == candidates.end() ? (direction > 0 ? 0 : count - 1) : ((current - candidates.begin()) + direction + count) % count;
    makeFirstResponder(candidates[index]);
}

void Window::viewWillGo(View* view)
{
    // The pointer is simply dropped, without resignedFirstResponder(), because the view is on its
    // way out.
    if (m_firstResponder == view)
        m_firstResponder = nullptr;
    if (m_mouseView == view)
        m_mouseView = nullptr;
}

void Window::placeStrip()
{
    Rect screen = m_windowSystem->primaryScreenFrame();
    // Spans the screen's width and keeps the strip's own height. Writes m_frame directly, since
    // setFrame() itself calls this method; telling the window system and redrawing are left to the
    // callers.
    m_frame = { screen.minX(), screen.minY(), screen.size.width, m_frame.size.height };
    if (m_contentView)
        m_contentView->setFrame({ 0, 0, m_frame.size.width, m_frame.size.height });
}

} // namespace platform
