/*
 * Maintains a tree of rectangles and passes geometry, layout, painting, hit testing and key-value
 * access through it. Adding, removing and changing windows keep the plain upward links and the
 * responder chain in step with the owning subview lists. Setters announce their change and mark
 * the view; layoutSubtreeIfNeeded() later places views from the top down, and displayTree() paints
 * them in the same direction. Layout has to come before painting, the order renderBitmap()
 * follows.
 */
#include "platform/appkit/View.h"

#include "platform/appkit/Layer.h"
#include "platform/appkit/Menu.h"
#include "platform/appkit/ViewController.h"
#include "platform/appkit/Window.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/graphics/GraphicsContext.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

Value rectValue(const Rect& rect)
{
    return Value(Value::Dictionary { { "x", rect.minX() }, { "y", rect.minY() }, { "width", rect.size.width }, { "height", rect.size.height } });
}

// All four numbers are required. A negative width or height is refused, a negative origin is not.
std::optional<Rect> rectFromValue(const Value& value)
{
    if (!value.dictionaryValue())
        return std::nullopt;
    auto number = [&](std::string_view key) -> std::optional<double> {
        const Value* found = value.find(key);
        return found ? found->realValue() : std::nullopt;
    };
    auto x = number("x"), y = number("y"), width = number("width"), height = number("height");
    if (!x || !y || !width || !height || *width < 0 || *height < 0)
        return std::nullopt;
    return Rect { *x, *y, *width, *height };
}

// The right and top edges are outside, so a point on the border of two adjoining views hits only
// one of them, and an empty rectangle contains nothing.
bool containsPoint(const Rect& rect, Point point)
{
    return point.x >= rect.minX() && point.x < rect.maxX() && point.y >= rect.minY() && point.y < rect.maxY();
}

double edgeValue(const Rect& rect, LayoutAnchor::Edge edge)
{
    switch (edge) {
    case LayoutAnchor::Edge::top: return rect.maxY();
    case LayoutAnchor::Edge::bottom: return rect.minY();
    case LayoutAnchor::Edge::leading: return rect.minX();
    case LayoutAnchor::Edge::trailing: return rect.maxX();
    }
    return 0;
}

} // namespace

View::View(const Rect& frame)
    : m_frame(frame)
{
    PLATFORM_ASSERT_MAIN_THREAD();
}

View::~View()
{
    // Iterates over a copy, which stays valid and keeps the constraints alive even if
    // forgetConstraint() erases from m_constraints meanwhile.
    for (auto& constraint : std::vector(m_constraints))
        constraint->viewWillGo();
    // Others may still hold a subview, whose plain links would otherwise dangle.
    for (auto& subview : m_subviews) {
        subview->m_superview = nullptr;
        subview->setWindow(nullptr);
    }
    if (m_window)
        m_window->viewWillGo(this);
}

// The change runs between the two notifications, so the old value is still readable at the first
// and the new one at the second. It does not compare values; the setters do that beforehand.
void View::changed(const std::string& key, const std::function<void()>& change)
{
    willChangeValueForKey(key);
    change();
    didChangeValueForKey(key);
    setNeedsDisplay();
}

void View::setFrame(const Rect& frame)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (frame == m_frame)
        return;
    const bool resized = frame.size != m_frame.size;
    changed("frame", [&] { m_frame = frame; });
    // Bounds rather than the frame, because displayTree() has already moved the context to this
    // view's origin.
    if (m_layer)
        m_layer->setFrame(bounds());
    // A mere move leaves the subviews where they are, since their frames are relative to this
    // view.
    if (resized)
        setNeedsLayout();
    if (m_superview)
        m_superview->setNeedsDisplay();
}

void View::setFrameOrigin(Point origin)
{
    setFrame({ origin, m_frame.size });
}

void View::setFrameSize(Size size)
{
    setFrame({ m_frame.origin, size });
}

Point View::convertPointToView(Point point, const View* view) const
{
    // Adds up origins on the way to the root and stops early if it meets the target. With this
    // view at 10, 5 in a superview at 100, 50, the point 1, 1 becomes 11, 6 for the superview and
    // 111, 56 for the window. A target that is not an ancestor is reached from window coordinates,
    // which needs both views under the same root.
    for (const View* ancestor = this; ancestor; ancestor = ancestor->m_superview) {
        if (ancestor == view)
            return point;
        point.x += ancestor->m_frame.origin.x;
        point.y += ancestor->m_frame.origin.y;
    }
    return view ? view->convertPointFromView(point, nullptr) : point;
}

Point View::convertPointFromView(Point point, const View* view) const
{
    Point inWindow = view ? view->convertPointToView(point, nullptr) : point;
    for (const View* ancestor = this; ancestor; ancestor = ancestor->m_superview) {
        inWindow.x -= ancestor->m_frame.origin.x;
        inWindow.y -= ancestor->m_frame.origin.y;
    }
    return inWindow;
}

Rect View::convertRectToView(const Rect& rect, const View* view) const
{
    // Converting only shifts by origins, so the size carries over.
    return { convertPointToView(rect.origin, view), rect.size };
}

Rect View::convertRectFromView(const Rect& rect, const View* view) const
{
    return { convertPointFromView(rect.origin, view), rect.size };
}

void View::addSubview(std::shared_ptr<View> view)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // Refusing an ancestor keeps the tree free of cycles, which would make the walks up the
    // superviews endless.
    if (!view || view.get() == this || isDescendantOf(view.get()))
        return;
    // The by-value parameter keeps the view alive while its old superview lets go. A view that is
    // already a subview here moves to the front.
    if (view->m_superview)
        view->removeFromSuperview();
    m_subviews.push_back(view);
    view->m_superview = this;
    view->setWindow(m_window);
    // Needed although setWindow() does the same, because that returns early when the window is
    // unchanged, such as when neither view has one.
    view->updateNextResponder();
    setNeedsLayout();
    setNeedsDisplay();
}

void View::removeFromSuperview()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    View* superview = m_superview;
    if (!superview)
        return;
    // The superview may hold the last reference; without this one, the erase could destroy the
    // view in the middle of its own method.
    auto protectedThis = shared_from_this();
    std::erase_if(superview->m_subviews, [this](const auto& view) { return view.get() == this; });
    m_superview = nullptr;
    setWindow(nullptr);
    updateNextResponder();
    superview->setNeedsDisplay();
}

bool View::isDescendantOf(const View* view) const
{
    for (const View* ancestor = this; ancestor; ancestor = ancestor->m_superview) {
        if (ancestor == view)
            return true;
    }
    return false;
}

// Searches depth first, each view before its subviews, so the first match wins when an identifier
// occurs twice.
View* View::viewWithIdentifier(const std::string& identifier)
{
    if (m_identifier == identifier)
        return this;
    for (auto& subview : m_subviews) {
        if (View* found = subview->viewWithIdentifier(identifier))
            return found;
    }
    return nullptr;
}

void View::setWindow(Window* window)
{
    if (m_window == window)
        return;
    if (m_window)
        m_window->viewWillGo(this);
    m_window = window;
    for (auto& subview : m_subviews)
        subview->setWindow(window);
    updateNextResponder();
    if (window) {
        // A view entering a window is laid out again, even if it was laid out before.
        m_needsLayout = true;
        setNeedsDisplay();
    }
}

void View::setViewController(ViewController* controller)
{
    m_viewController = controller;
    updateNextResponder();
}

// The chain runs from the view to its controller, if it has one, then to the superview, or to the
// window for a view without a superview. It must be rebuilt whenever one of these links changes.
void View::updateNextResponder()
{
    Responder* above = m_superview ? static_cast<Responder*>(m_superview) : static_cast<Responder*>(m_window);
    if (m_viewController) {
        setNextResponder(m_viewController);
        m_viewController->setNextResponder(above);
    } else {
        setNextResponder(above);
    }
}

void View::setHidden(bool hidden)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (hidden == m_isHidden)
        return;
    changed("hidden", [&] { m_isHidden = hidden; });
    if (m_superview)
        m_superview->setNeedsDisplay();
}

bool View::isHiddenOrHasHiddenAncestor() const
{
    for (const View* ancestor = this; ancestor; ancestor = ancestor->m_superview) {
        if (ancestor->m_isHidden)
            return true;
    }
    return false;
}

void View::layout()
{
    // Goes in stored order, so a constraint to a later sibling reads the frame which that sibling
    // has before its own turn.
    for (auto& subview : m_subviews)
        subview->applyConstraints();
}

void View::applyConstraints()
{
    if (!m_superview)
        return;
    // One slot for each edge, indexed by its enum value; a later constraint on the same edge
    // replaces an earlier one.
    std::optional<double> edges[4];
    for (const auto& constraint : m_constraints) {
        // The list also holds constraints that move the other view; those are skipped here.
        if (constraint->constrainedView() != this || !constraint->referenceView())
            continue;
        const View* reference = constraint->referenceView();
        const bool isFirst = constraint->firstAnchor().view == this;
        const LayoutAnchor& own = isFirst ? constraint->firstAnchor() : constraint->secondAnchor();
        const LayoutAnchor& other = isFirst ? constraint->secondAnchor() : constraint->firstAnchor();
        Rect referenceRect = reference == m_superview ? m_superview->bounds() : reference->convertRectToView(reference->bounds(), m_superview);
        double value = edgeValue(referenceRect, other.edge);
        // The first anchor equals the second plus the constant, so the sign turns when this view
        // is second. Against an edge at 300, a constant of -10 puts a first anchor at 290, and a
        // constant of 10 puts a second anchor there too.
        edges[static_cast<int>(own.edge)] = isFirst ? value + constraint->constant() : value - constraint->constant();
    }
    Rect frame = m_frame;
    // Two edges stretch the view, one moves it at its present length, and none leaves it alone.
    // Edges at 20 and 290 give a length of 270; only a high edge at 290 with length 100 gives an
    // origin of 190. Crossed edges give length 0.
    auto place = [](double& origin, double& length, std::optional<double> low, std::optional<double> high) {
        if (low && high) {
            origin = *low;
            length = std::max(0.0, *high - *low);
        } else if (low) {
            origin = *low;
        } else if (high) {
            origin = *high - length;
        }
    };
    place(frame.origin.x, frame.size.width, edges[static_cast<int>(LayoutAnchor::Edge::leading)], edges[static_cast<int>(LayoutAnchor::Edge::trailing)]);
    place(frame.origin.y, frame.size.height, edges[static_cast<int>(LayoutAnchor::Edge::bottom)], edges[static_cast<int>(LayoutAnchor::Edge::top)]);
    // A changed size marks this view for layout, which layoutSubtreeIfNeeded() reaches after the
    // superview's own layout; an equal frame does nothing.
    setFrame(frame);
}

void View::forgetConstraint(LayoutConstraint* constraint)
{
    std::erase_if(m_constraints, [constraint](const auto& held) { return held.get() == constraint; });
}

void View::setNeedsLayout(bool needsLayout)
{
    m_needsLayout = needsLayout;
    if (needsLayout)
        setNeedsDisplay();
}

void View::layoutSubtreeIfNeeded()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    auto protectedThis = shared_from_this();
    if (m_needsLayout) {
        // Cleared first, so that a request made during layout() survives for the next pass.
        m_needsLayout = false;
        layout();
        if (m_viewController)
            m_viewController->viewDidLayout();
    }
    // Visited even when this view needed no layout, as a deeper one may. The copy allows the list
    // to change during the calls.
    for (auto& subview : std::vector(m_subviews))
        subview->layoutSubtreeIfNeeded();
}

Size View::intrinsicContentSize() const
{
    return { noIntrinsicMetric, noIntrinsicMetric };
}

void View::invalidateIntrinsicContentSize()
{
    if (m_superview)
        m_superview->setNeedsLayout();
}

Size View::fittingSize() const
{
    // Each dimension is decided separately: an intrinsic width of 80 without a height, in a frame
    // of 100 by 20, gives 80 by 20.
    Size intrinsic = intrinsicContentSize();
    return { intrinsic.width == noIntrinsicMetric ? m_frame.size.width : intrinsic.width,
        intrinsic.height == noIntrinsicMetric ? m_frame.size.height : intrinsic.height };
}

void View::draw(GraphicsContext&)
{
}

void View::setNeedsDisplay(bool needsDisplay)
{
    m_needsDisplay = needsDisplay;
    if (needsDisplay && m_window)
        m_window->setViewsNeedDisplay();
}

void View::displayTree(GraphicsContext& context)
{
    if (m_isHidden)
        return;
    auto paint = [&] {
        draw(context);
        for (auto& subview : m_subviews) {
            if (subview->m_isHidden)
                continue;
            // Saving and restoring keeps the shift, and any state the subview leaves behind, from
            // reaching the next sibling.
            context.saveGraphicsState();
            context.translateBy(subview->m_frame.origin.x, subview->m_frame.origin.y);
            subview->displayTree(context);
            context.restoreGraphicsState();
        }
    };
    // The layer receives the painting as a callback that covers the subviews as well as the view's
    // own content.
    if (m_layer)
        m_layer->render(context, paint);
    else
        paint();
    m_needsDisplay = false;
}

Bitmap View::renderBitmap(double scale)
{
    layoutSubtreeIfNeeded();
    // Rounds up so that a partly covered pixel is kept: a width of 10.2 at scale 2 gives 21
    // pixels.
    auto context = GraphicsContext::createBitmapContext(static_cast<int>(std::ceil(m_frame.size.width * scale)),
        static_cast<int>(std::ceil(m_frame.size.height * scale)), PixelFormat::argb32, scale);
    if (!context)
        return Bitmap(0, 0, PixelFormat::argb32);
    displayTree(*context);
    return context->bitmap();
}

void View::setWantsLayer(bool wantsLayer)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (wantsLayer == (m_layer != nullptr))
        return;
    changed("wantsLayer", [&] {
        if (wantsLayer) {
            m_layer = std::make_unique<Layer>();
            // setFrame() only updates a layer that exists, so a new one needs its frame here.
            m_layer->setFrame(bounds());
        } else {
            m_layer.reset();
        }
    });
}

bool View::isFirstResponder() const
{
    return m_window && m_window->firstResponder() == this;
}

View* View::hitTest(Point pointInSuperview)
{
    // A point outside the frame rules out the whole subtree, so a part of a subview that sticks
    // out is painted but cannot be hit.
    if (m_isHidden || !containsPoint(m_frame, pointInSuperview))
        return nullptr;
    Point local { pointInSuperview.x - m_frame.origin.x, pointInSuperview.y - m_frame.origin.y };
    for (auto subview = m_subviews.rbegin(); subview != m_subviews.rend(); ++subview) {
        if (View* hit = (*subview)->hitTest(local))
            return hit;
    }
    return this;
}

void View::rightMouseDown(const Event& event)
{
    if (m_menu)
        Menu::popUpContextMenu(m_menu, event, *this);
    else
        Responder::rightMouseDown(event);
}

AnyValue View::valueForKey(const std::string& key) const
{
    if (key == "frame")
        return rectValue(m_frame);
    if (key == "hidden")
        return Value(m_isHidden);
    if (key == "identifier")
        return Value(m_identifier);
    if (key == "wantsLayer")
        return Value(wantsLayer());
    if (key == "toolTip")
        return Value(m_toolTip);
    return Responder::valueForKey(key);
}

bool View::setValueForKey(const std::string& key, const AnyValue& property)
{
    const Value value = property.asValue();
    if (key == "frame") {
        auto rect = rectFromValue(value);
        if (rect)
            setFrame(*rect);
        return rect.has_value();
    }
    if (key == "hidden" || key == "wantsLayer") {
        return applyValue(value.boolValue(), [&](bool flag) { key == "hidden" ? setHidden(flag) : setWantsLayer(flag); });
    }
    if (key == "identifier" || key == "toolTip") {
        const std::string* text = value.stringValue();
        if (text)
            key == "identifier" ? setIdentifier(*text) : setToolTip(*text);
        return text != nullptr;
    }
    // An unknown key ends here, whereas reading one goes on to Responder::valueForKey().
    return false;
}

} // namespace platform
