#pragma once

#include "platform/appkit/AccessibilityRole.h"
#include "platform/appkit/LayoutConstraint.h"
#include "platform/appkit/Responder.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Rect.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class GraphicsContext;
class Layer;
class Menu;
class ViewController;
class Window;

// A rectangle of a window that draws itself and handles events: the base of every control.
//
// Geometry is in points. A view's frame is its rectangle in its superview's coordinates; its bounds
// are its own coordinates, origin 0,0 at the bottom left and y growing upwards (views are not
// flipped). Subviews are ordered back to front: the last one is drawn last and hit first.
//
//     auto view = std::make_shared<View>(Rect { 0, 0, 300, 20 });
//     view->addSubview(label);
//     Bitmap pixels = view->renderBitmap(2.0);
//
// Views are made with std::make_shared (subclasses too) and owned by their superview; the superview
// and window links are plain pointers that are cleared when the view is removed or the owner goes.
// Drawing: `draw()` paints the view's own content in its bounds; the tree is painted back to front,
// hidden views and their subviews skipped. Subviews are not clipped to their superview (as with the
// original platform's layer-backed views). Changes that alter the
// look call setNeedsDisplay(), which asks the window to redraw soon (on the main run loop).
//
// Key-value: views answer their properties by key (valueForKey) and take them by key
// (setValueForKey), the form interface files and bindings use; every settable property announces
// its changes (willChange/didChange) under its key.
//
// Main thread only (checked in debug builds).
class View : public Responder, public std::enable_shared_from_this<View> {
public:
    // What intrinsicContentSize() answers for a dimension the view has no opinion about.
    static constexpr double noIntrinsicMetric = -1;

    explicit View(const Rect& frame = {});
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // The class name interface files use for this kind of view ("View", "Button", ...).
    virtual std::string className() const { return "View"; }

    // Geometry.
    Rect frame() const { return m_frame; }
    virtual void setFrame(const Rect& frame);
    void setFrameOrigin(Point origin);
    void setFrameSize(Size size);
    Rect bounds() const { return { 0, 0, m_frame.size.width, m_frame.size.height }; }

    // Converts from this view's coordinates to `view`'s (none: the window's content coordinates).
    Point convertPointToView(Point point, const View* view) const;
    Point convertPointFromView(Point point, const View* view) const;
    Rect convertRectToView(const Rect& rect, const View* view) const;
    Rect convertRectFromView(const Rect& rect, const View* view) const;

    // The tree.
    View* superview() const { return m_superview; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }
    // Adds at the front (last); a view that has a superview is moved.
    void addSubview(std::shared_ptr<View> view);
    void removeFromSuperview();
    bool isDescendantOf(const View* view) const;
    Window* window() const { return m_window; }
    // The view of this subtree (this one included) whose identifier is `identifier`, or none.
    View* viewWithIdentifier(const std::string& identifier);

    // An identifier for interface files, tests and accessibility ("sliderView"); empty by default.
    const std::string& identifier() const { return m_identifier; }
    void setIdentifier(std::string identifier) { m_identifier = std::move(identifier); }

    bool isHidden() const { return m_isHidden; }
    void setHidden(bool hidden);
    bool isHiddenOrHasHiddenAncestor() const;

    // Layout. layout() places the subviews (by default: applies the active constraints that move
    // them); layoutSubtreeIfNeeded() lays out every view of the subtree that needs it, superviews
    // first, and calls the view controller's viewDidLayout.
    virtual void layout();
    bool needsLayout() const { return m_needsLayout; }
    void setNeedsLayout(bool needsLayout = true);
    void layoutSubtreeIfNeeded();

    // The size the content wants (noIntrinsicMetric where it has no opinion), and the smallest size
    // that fits the content (the intrinsic size where there is one, else the frame's).
    virtual Size intrinsicContentSize() const;
    virtual Size fittingSize() const;
    // Content that changes its intrinsic size calls this: the superview lays out again.
    void invalidateIntrinsicContentSize();

    // Drawing.
    virtual void draw(GraphicsContext& context);
    bool needsDisplay() const { return m_needsDisplay; }
    void setNeedsDisplay(bool needsDisplay = true);
    // Paints this view and its subviews into `context`, whose coordinates are this view's bounds.
    void displayTree(GraphicsContext& context);
    // This view and its subtree alone, laid out, in a transparent bitmap of ⌈size × scale⌉ pixels.
    Bitmap renderBitmap(double scale);

    // A layer, made when wantsLayer is first set.
    bool wantsLayer() const { return m_layer != nullptr; }
    void setWantsLayer(bool wantsLayer);
    Layer* layer() const { return m_layer.get(); }

    // Constraints on this view's edges.
    LayoutAnchor topAnchor() { return { this, LayoutAnchor::Edge::top }; }
    LayoutAnchor bottomAnchor() { return { this, LayoutAnchor::Edge::bottom }; }
    LayoutAnchor leadingAnchor() { return { this, LayoutAnchor::Edge::leading }; }
    LayoutAnchor trailingAnchor() { return { this, LayoutAnchor::Edge::trailing }; }

    // Whether a click makes the view the first responder (when it accepts being one). Buttons and
    // sliders answer no: they take the keyboard focus only from Tab, as on the original platform.
    virtual bool becomesFirstResponderOnClick() const { return true; }
    // Whether the view is its window's first responder (controls then draw a focus ring).
    bool isFirstResponder() const;

    // Events. The deepest visible view under `pointInSuperview` (this one or a subview), or none.
    virtual View* hitTest(Point pointInSuperview);
    // The menu shown on a right click (a context menu); none by default.
    std::shared_ptr<Menu> menu() const { return m_menu; }
    void setMenu(std::shared_ptr<Menu> menu) { m_menu = std::move(menu); }
    void rightMouseDown(const Event& event) override;

    // Called once after an interface file made the view and connected its outlets.
    void awakeFromNib() override { }

    // Accessibility: role, name (a label of its own, else what the control shows) and value.
    virtual AccessibilityRole accessibilityRole() const { return AccessibilityRole::group; }
    virtual std::string accessibilityLabel() const { return m_accessibilityLabel; }
    void setAccessibilityLabel(std::string label) { m_accessibilityLabel = std::move(label); }
    virtual std::optional<std::string> accessibilityValue() const { return std::nullopt; }

    // Key-value coding. Keys of every view: "frame" (a dictionary x, y, width, height), "hidden",
    // "identifier", "wantsLayer", "toolTip". setValueForKey answers false for a key the class does
    // not know or a value of the wrong type, and changes nothing then.
    AnyValue valueForKey(const std::string& key) const override;
    bool setValueForKey(const std::string& key, const AnyValue& property) override;

    const std::string& toolTip() const { return m_toolTip; }
    void setToolTip(std::string toolTip) { m_toolTip = std::move(toolTip); }

    // The view controller whose view this is (set by ViewController); it follows the view in the
    // responder chain.
    ViewController* viewController() const { return m_viewController; }

protected:
    // For setValueForKey: calls `set` with the value when it is of the right type (`value` is set)
    // and answers whether it was.
    template<typename T, typename Setter>
    static bool applyValue(const std::optional<T>& value, Setter&& set)
    {
        if (value)
            set(*value);
        return value.has_value();
    }

    // Subclasses that change how they look call this from their setters.
    void changed(const std::string& key, const std::function<void()>& change);

private:
    friend class Window;
    friend class ViewController;
    friend class LayoutConstraint;

    void setWindow(Window* window);
    void setViewController(ViewController* controller);
    void updateNextResponder();
    void applyConstraints();
    void forgetConstraint(LayoutConstraint* constraint);

    Rect m_frame;
    View* m_superview = nullptr;
    Window* m_window = nullptr;
    ViewController* m_viewController = nullptr;
    std::vector<std::shared_ptr<View>> m_subviews;
    std::string m_identifier;
    std::string m_toolTip;
    std::string m_accessibilityLabel;
    bool m_isHidden = false;
    bool m_needsLayout = true;
    bool m_needsDisplay = true;
    std::unique_ptr<Layer> m_layer;
    std::shared_ptr<Menu> m_menu;
    // Active constraints that name this view (either side).
    std::vector<std::shared_ptr<LayoutConstraint>> m_constraints;
};

} // namespace platform
