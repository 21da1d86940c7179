#pragma once

#include "platform/declarative/Environment.h"
#include "platform/declarative/LayoutTypes.h"
#include "platform/graphics/Bitmap.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class GraphicsContext;
}

namespace platform::declarative {

class ViewNode;

struct FlexibleFrame {
    std::optional<double> minWidth = std::nullopt;
    std::optional<double> maxWidth = std::nullopt;
    std::optional<double> minHeight = std::nullopt;
    std::optional<double> maxHeight = std::nullopt;
    Alignment alignment = Alignment::center();
};

// An immutable view value: a node of a view tree, made by the builders of Views.h and changed
// only by modifiers, each of which returns a new view wrapping this one. Modifiers apply in the
// order written: `text.padding().opacity(0.5)` pads the text, then fades text and padding.
// Copies share their tree, so views are cheap to copy; they may be kept, and laid out or drawn
// from any thread.
//
//     View row = HStack(VerticalAlignment::center, 4, { Text("Mouse"), Spacer(), Text("80%") })
//                    .padding(Edges::horizontal(), 10)
//                    .foregroundColor(ViewColor::secondary());
//     Bitmap pixels = row.renderBitmap({ 300, 20 }, 2.0, Environment {});
//
// Layout (the contract every node keeps): a parent proposes a size, the child answers the size it
// takes, and the parent then places the child in a rectangle of that size. Layout coordinates
// have their origin at the top left and y growing downwards; rendering maps them onto the
// graphics context.
class View {
public:
    // An empty view: takes no room and draws nothing.
    View();
    explicit View(std::shared_ptr<const ViewNode> node);

    // Insets on `edges` by `amount`, or by DefaultMetrics::padding.
    View padding() const { return padding(Edges::all()); }
    View padding(double amount) const { return padding(Edges::all(), amount); }
    View padding(Edges edges, std::optional<double> amount = std::nullopt) const;
    View padding(EdgeInsets insets) const;
    // A fixed width and/or height; the view is proposed them and aligned inside.
    View frame(std::optional<double> width, std::optional<double> height, Alignment alignment = {}) const;
    // Limits: the view is proposed the offer clamped to them; the frame takes the offer clamped to
    // them in each dimension that has a maximum (so it never grows beyond it), and the view's own
    // length clamped to them otherwise.
    View frame(const FlexibleFrame& limits) const;
    // Fit mode: the largest rectangle of `ratio` (width to height; none: the view's own ideal
    // ratio) inside the offer is proposed to the view.
    View aspectRatio(std::optional<double> ratio = std::nullopt) const;
    // Moves the drawing after layout; the room taken stays where it was.
    View offset(double x, double y) const;
    // Multiplies the opacity of everything below.
    View opacity(double opacity) const;
    // Turns the drawing about its centre, clockwise on screen for positive angles.
    View rotationEffect(double degrees) const;

    View foregroundColor(ViewColor color) const;
    View font(Font font) const;
    View bold(bool isBold = true) const;
    View lineLimit(std::optional<int> lines) const;
    View minimumScaleFactor(double factor) const;
    View multilineTextAlignment(TextAlignment alignment) const;
    View colorMultiply(Color color) const;
    // Any other environment change (colour scheme, widget family) for the views below.
    View environment(std::function<void(Environment&)> change) const;
    // The identity of a repeated child (ForEach).
    View id(std::string identifier) const;

    // The size the view takes when offered `proposal`.
    Size sizeThatFits(ProposedSize proposal, const Environment& environment) const;
    // Draws the view laid out in `bounds` (the context's own coordinates, y upwards).
    void render(GraphicsContext& context, const Rect& bounds, const Environment& environment) const;
    // The view laid out in `size` points, drawn into a transparent bitmap at `scale`.
    Bitmap renderBitmap(Size size, double scale, const Environment& environment) const;
    // The rectangle that every leaf (text, image, colour, shape, spacer, divider) gets when the
    // view is laid out in `size`, in drawing order, in layout coordinates, moved by offsets.
    std::vector<Rect> leafFrames(Size size, const Environment& environment) const;

    const std::shared_ptr<const ViewNode>& node() const { return m_node; }

protected:
    std::shared_ptr<const ViewNode> m_node;
};

} // namespace platform::declarative
