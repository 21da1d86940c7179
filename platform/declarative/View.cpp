/*
 * Wraps views in modifier nodes and runs the resulting trees. The last modifier written is the
 * outermost node and is evaluated first. For measuring, a node adapts the proposal for its child
 * and derives its own size from the answer; for placing, it measures the child again against the
 * frame it was really given and passes a rectangle down. A canvas at the end either draws the
 * leaves or collects their frames, so both follow the same layout. Saves and restores on a canvas,
 * like layer begins and ends, must stay paired.
 */
#include "platform/declarative/View.h"

#include "platform/declarative/DefaultMetrics.h"
#include "platform/declarative/ViewNode.h"
#include "platform/graphics/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace platform::declarative {

namespace {

class EmptyNode final : public LeafNode {
    Size measure(const ProposedSize&, const LayoutContext&) const override { return {}; }
};

// A modifier: one child, laid out by the subclass.
class ModifierNode : public ViewNode {
public:
    explicit ModifierNode(View child) : m_child(std::move(child)) {}

protected:
    const ViewNode& child() const { return *m_child.node(); }

private:
    View m_child;
};

// Takes `by` off a proposed length and stops at 0: 8 less 20 is 0. A missing length stays missing,
// so the child is still free to choose its own.
std::optional<double> shrink(std::optional<double> length, double by)
{
    if (!length)
        return length;
    return std::max(0.0, *length - by);
}

// Offers the child what the insets leave and adds them back to its answer: with 10 on either side
// an offer of 100 becomes 80, and a child that takes 50 makes this node 70 wide.
class PaddingNode final : public ModifierNode {
public:
    PaddingNode(View child, EdgeInsets insets) : ModifierNode(std::move(child)), m_insets(insets) {}

    void place(const Rect& frame, const LayoutContext& context, Canvas& canvas) const override
    {
        // A frame smaller than the insets leaves an inner length of 0 instead of a negative one.
        Rect inner { frame.minX() + m_insets.leading, frame.minY() + m_insets.top,
            std::max(0.0, frame.size.width - m_insets.horizontal()), std::max(0.0, frame.size.height - m_insets.vertical()) };
        // The child may take less than the inner rectangle, so it is asked for its size and
        // centred there.
        Size size = child().sizeThatFits(ProposedSize::of(inner.size), context);
        child().place({ Alignment::center().position(size, inner), size }, context, canvas);
    }

private:
    Size measure(const ProposedSize& proposal, const LayoutContext& context) const override
    {
        Size size = child().sizeThatFits({ shrink(proposal.width, m_insets.horizontal()), shrink(proposal.height, m_insets.vertical()) }, context);
        return { size.width + m_insets.horizontal(), size.height + m_insets.vertical() };
    }

    EdgeInsets m_insets;
};

// A given length replaces both the proposal and the child's answer; a missing one passes through.
// With only a width of 50, a child that answers 80 by 20 makes a frame of 50 by 20.
class FixedFrameNode final : public ModifierNode {
public:
    FixedFrameNode(View child, std::optional<double> width, std::optional<double> height, Alignment alignment)
        : ModifierNode(std::move(child)), m_width(width), m_height(height), m_alignment(alignment)
    {
    }

    void place(const Rect& frame, const LayoutContext& context, Canvas& canvas) const override
    {
        Size size = child().sizeThatFits(ProposedSize::of(frame.size), context);
        // The child keeps its own size here, so one that is larger than the frame reaches beyond
        // it; this node does not clip.
        child().place({ m_alignment.position(size, frame), size }, context, canvas);
    }

private:
    Size measure(const ProposedSize& proposal, const LayoutContext& context) const override
    {
        ProposedSize inner { m_width ? m_width : proposal.width, m_height ? m_height : proposal.height };
        Size size = child().sizeThatFits(inner, context);
        return { m_width.value_or(size.width), m_height.value_or(size.height) };
    }

    std::optional<double> m_width;
    std::optional<double> m_height;
    Alignment m_alignment;
};

// The minimum is applied last and so wins over a smaller maximum: 50 with minimum 100 and maximum
// 80 gives 100.
double clampLength(double length, std::optional<double> minimum, std::optional<double> maximum)
{
    if (maximum)
        length = std::min(length, *maximum);
    if (minimum)
        length = std::max(length, *minimum);
    return length;
}

class FlexibleFrameNode final : public ModifierNode {
public:
    FlexibleFrameNode(View child, FlexibleFrame limits) : ModifierNode(std::move(child)), m_limits(limits) {}

    void place(const Rect& frame, const LayoutContext& context, Canvas& canvas) const override
    {
        Size size = child().sizeThatFits(childProposal(ProposedSize::of(frame.size)), context);
        child().place({ m_limits.alignment.position(size, frame), size }, context, canvas);
    }

private:
    // A missing length is passed on as missing: limits narrow an offer but do not create one.
    ProposedSize childProposal(const ProposedSize& proposal) const
    {
        auto limit = [](std::optional<double> length, std::optional<double> minimum, std::optional<double> maximum) {
            return length ? std::optional(clampLength(*length, minimum, maximum)) : length;
        };
        return { limit(proposal.width, m_limits.minWidth, m_limits.maxWidth), limit(proposal.height, m_limits.minHeight, m_limits.maxHeight) };
    }

    // With a maximum and an offer the frame fills the offer, whatever the child takes: offer 200,
    // maximum 300 and child 50 give 200. If either is missing, the child's length is clamped
    // instead, so a child of 50 with a minimum of 80 gives 80.
    static double frameLength(std::optional<double> proposed, double childLength, std::optional<double> minimum, std::optional<double> maximum)
    {
        if (maximum && proposed)
            return clampLength(*proposed, minimum, maximum);
        return clampLength(childLength, minimum, maximum);
    }

    Size measure(const ProposedSize& proposal, const LayoutContext& context) const override
    {
        Size size = child().sizeThatFits(childProposal(proposal), context);
        return { frameLength(proposal.width, size.width, m_limits.minWidth, m_limits.maxWidth),
            frameLength(proposal.height, size.height, m_limits.minHeight, m_limits.maxHeight) };
    }

    FlexibleFrame m_limits;
};

class AspectRatioNode final : public ModifierNode {
public:
    AspectRatioNode(View child, std::optional<double> ratio) : ModifierNode(std::move(child)), m_ratio(ratio) {}

    void place(const Rect& frame, const LayoutContext& context, Canvas& canvas) const override
    {
        Size size = child().sizeThatFits(fitted(ProposedSize::of(frame.size), context), context);
        child().place({ Alignment::center().position(size, frame), size }, context, canvas);
    }

private:
    // Finds the largest size of the ratio inside the offer: 300 by 100 at ratio 2 gives a width of
    // min(300, 200) = 200 and a height of 100. With one finite length the other follows from it,
    // and with none the child's ideal width leads.
    ProposedSize fitted(const ProposedSize& proposal, const LayoutContext& context) const
    {
        // Needed even when a ratio was given, as the last fallback below starts from the ideal
        // width.
        Size ideal = child().sizeThatFits(ProposedSize::ideal(), context);
        double ratio = m_ratio ? *m_ratio : (ideal.height > 0 ? ideal.width / ideal.height : 1);
        // Written as a negation so that NaN is caught too. Such a ratio leaves the proposal as it
        // is, which also keeps the divisions below from dividing by zero.
        if (!(ratio > 0) || !std::isfinite(ratio))
            return proposal;
        auto usable = [](std::optional<double> length) { return length && std::isfinite(*length); };
        if (usable(proposal.width) && usable(proposal.height)) {
            double width = std::min(*proposal.width, *proposal.height * ratio);
            return { width, width / ratio };
        }
        if (usable(proposal.width))
            return { *proposal.width, *proposal.width / ratio };
        if (usable(proposal.height))
            return { *proposal.height * ratio, *proposal.height };
        return { ideal.width, ideal.width / ratio };
    }

    Size measure(const ProposedSize& proposal, const LayoutContext& context) const override
    {
        // The node takes what the child answers, not the fitted rectangle, since a child may take
        // a different size than proposed.
        return child().sizeThatFits(fitted(proposal, context), context);
    }

    std::optional<double> m_ratio;
};

// Modifiers that change drawing only: the child takes the room this node takes.
class DrawingModifierNode : public ModifierNode {
public:
    using ModifierNode::ModifierNode;

private:
    Size measure(const ProposedSize& proposal, const LayoutContext& context) const override { return child().sizeThatFits(proposal, context); }
};

class OffsetNode final : public DrawingModifierNode {
public:
    OffsetNode(View child, double x, double y) : DrawingModifierNode(std::move(child)), m_x(x), m_y(y) {}

    void place(const Rect& frame, const LayoutContext& context, Canvas& canvas) const override
    {
        // The canvas moves and the frame does not, so the layout is unaffected; the restore keeps
        // the shift from reaching views placed afterwards.
        canvas.save();
        canvas.translate(m_x, m_y);
        child().place(frame, context, canvas);
        canvas.restore();
    }

private:
    double m_x;
    double m_y;
};

class OpacityNode final : public DrawingModifierNode {
public:
    OpacityNode(View child, double opacity) : DrawingModifierNode(std::move(child)), m_opacity(std::clamp(opacity, 0.0, 1.0)) {}

    void place(const Rect& frame, const LayoutContext& context, Canvas& canvas) const override
    {
        // The views below are faded together as one layer, so overlapping ones do not show through
        // each other.
        canvas.beginLayer(m_opacity);
        child().place(frame, context, canvas);
        canvas.endLayer();
    }

private:
    double m_opacity;
};

class RotationNode final : public DrawingModifierNode {
public:
    RotationNode(View child, double degrees) : DrawingModifierNode(std::move(child)), m_radians(degrees * std::numbers::pi / 180) {}

    void place(const Rect& frame, const LayoutContext& context, Canvas& canvas) const override
    {
        canvas.save();
        canvas.rotate(m_radians, frame.center());
        child().place(frame, context, canvas);
        canvas.restore();
    }

private:
    double m_radians;
};

// Changes the environment of the views below. The changed environment is made anew for each
// evaluation, so that it follows whatever environment the node is evaluated in.
class EnvironmentNode final : public ModifierNode {
public:
    EnvironmentNode(View child, std::function<void(Environment&)> change) : ModifierNode(std::move(child)), m_change(std::move(change)) {}

    void place(const Rect& frame, const LayoutContext& context, Canvas& canvas) const override
    {
        // This local copy lives until the child has been placed, so the context made from it can
        // be used throughout.
        Environment environment = changed(context);
        child().place(frame, context.withEnvironment(*this, environment), canvas);
    }

private:
    // Changes a copy, so siblings and parents keep their environment. Outer nodes apply their
    // change first and inner ones last, so the innermost setting wins: `text.bold(false).bold()`
    // leaves `bold` false for the text. The function runs in measuring as well as placing, and
    // must give the same result each time.
    Environment changed(const LayoutContext& context) const
    {
        Environment environment = context.environment();
        m_change(environment);
        return environment;
    }

    Size measure(const ProposedSize& proposal, const LayoutContext& context) const override
    {
        Environment environment = changed(context);
        return child().sizeThatFits(proposal, context.withEnvironment(*this, environment));
    }

    std::function<void(Environment&)> m_change;
};

class IdentifiedNode final : public DrawingModifierNode {
public:
    IdentifiedNode(View child, std::string identifier) : DrawingModifierNode(std::move(child)), m_identifier(std::move(identifier)) {}

    void place(const Rect& frame, const LayoutContext& context, Canvas& canvas) const override { child().place(frame, context, canvas); }

private:
    std::string m_identifier;
};

// Draws into a graphics context whose coordinates have been turned into layout coordinates.
class DrawingCanvas final : public Canvas {
public:
    explicit DrawingCanvas(GraphicsContext& context) : m_context(context) {}

    void save() override { m_context.saveGraphicsState(); }
    void restore() override { m_context.restoreGraphicsState(); }
    void translate(double dx, double dy) override { m_context.translateBy(dx, dy); }
    void rotate(double radians, Point center) override
    {
        // The last translation acts on the points first: it moves the centre to the origin, the
        // rotation turns about that origin, and the first translation moves everything back. The
        // centre itself stays put.
        m_context.translateBy(center.x, center.y);
        m_context.rotateBy(radians);
        m_context.translateBy(-center.x, -center.y);
    }
    void beginLayer(double opacity) override
    {
        // The opacity is recorded in any case, to match the pop in `endLayer`. A transparency
        // layer is opened only for an opacity between 0 and 1 outside hidden layers: at 1 there is
        // nothing to fade, and at 0 nothing is drawn.
        m_layers.push_back(opacity);
        if (hidden() || opacity >= 1)
            return;
        m_context.beginTransparencyLayer();
    }
    void endLayer() override
    {
        double opacity = m_layers.back();
        m_layers.pop_back();
        // After the pop `hidden()` looks at the enclosing layers only, so this layer's own opacity
        // is tested separately. The condition has to mirror the one in `beginLayer`, or layers of
        // the context would be ended without having been begun.
        if (hidden() || opacity >= 1 || opacity <= 0)
            return;
        m_context.endTransparencyLayer(opacity);
    }
    void leaf(const ViewNode& node, const Rect& frame, const LayoutContext& context) override
    {
        if (!hidden())
            node.draw(m_context, frame, context);
    }

private:
    // Nothing under a fully transparent layer is drawn.
    bool hidden() const
    {
        return std::any_of(m_layers.begin(), m_layers.end(), [](double opacity) { return opacity <= 0; });
    }

    GraphicsContext& m_context;
    // Opacities of the layers now open, outermost first, including those that have no transparency
    // layer in the context.
    std::vector<double> m_layers;
};

// Records frames instead of drawing. Only translations count: a rotated leaf is listed with its
// unrotated rectangle, and a leaf at opacity 0 is listed too.
class FrameCollector final : public Canvas {
public:
    // Starts from a copy of the current offset, so nested offsets add up: 5 inside 10 is 15, and
    // the restore returns to 10.
    void save() override { m_offsets.push_back(m_offsets.empty() ? Point {} : m_offsets.back()); }
    void restore() override { m_offsets.pop_back(); }
    void translate(double dx, double dy) override
    {
        // Changes the top entry, so a save must come before any translation.
        m_offsets.back().x += dx;
        m_offsets.back().y += dy;
    }
    void rotate(double, Point) override { }
    void beginLayer(double) override { }
    void endLayer() override { }
    void leaf(const ViewNode&, const Rect& frame, const LayoutContext&) override
    {
        Point offset = m_offsets.empty() ? Point {} : m_offsets.back();
        frames.push_back({ frame.minX() + offset.x, frame.minY() + offset.y, frame.size.width, frame.size.height });
    }

    std::vector<Rect> frames;

private:
    std::vector<Point> m_offsets;
};

// Lays the root out in `size` (centred when it takes less) and hands it to the canvas.
void placeRoot(const ViewNode& root, Size size, const Environment& environment, Canvas& canvas)
{
    // One pass serves both measuring and placing, and must outlive the context built on it.
    LayoutPass pass;
    LayoutContext context(pass, environment);
    Size rootSize = root.sizeThatFits(ProposedSize::of(size), context);
    Rect bounds { 0, 0, size.width, size.height };
    root.place({ Alignment::center().position(rootSize, bounds), rootSize }, context, canvas);
}

// Passing `*this` gives the new node a copy that shares the tree, so the view being modified stays
// as it was.
template<typename Node, typename... Arguments>
View modified(Arguments&&... arguments)
{
    return View(std::make_shared<Node>(std::forward<Arguments>(arguments)...));
}

} // namespace

View::View()
    : m_node(std::make_shared<EmptyNode>())
{
}

// A null node is replaced by an empty one, because measuring, drawing and the modifier nodes
// dereference it without a check.
View::View(std::shared_ptr<const ViewNode> node)
    : m_node(node ? std::move(node) : std::make_shared<EmptyNode>())
{
}

View View::padding(Edges edges, std::optional<double> amount) const
{
    return padding(EdgeInsets(edges, amount.value_or(DefaultMetrics::padding)));
}

View View::padding(EdgeInsets insets) const
{
    return modified<PaddingNode>(*this, insets);
}

View View::frame(std::optional<double> width, std::optional<double> height, Alignment alignment) const
{
    return modified<FixedFrameNode>(*this, width, height, alignment);
}

View View::frame(const FlexibleFrame& limits) const
{
    return modified<FlexibleFrameNode>(*this, limits);
}

View View::aspectRatio(std::optional<double> ratio) const
{
    return modified<AspectRatioNode>(*this, ratio);
}

View View::offset(double x, double y) const
{
    return modified<OffsetNode>(*this, x, y);
}

View View::opacity(double opacity) const
{
    return modified<OpacityNode>(*this, opacity);
}

View View::rotationEffect(double degrees) const
{
    return modified<RotationNode>(*this, degrees);
}

View View::foregroundColor(ViewColor color) const
{
    // Captured by value, because the change runs during layout and drawing, after this call has
    // returned. The other environment modifiers do the same.
    return environment([color](Environment& environment) { environment.foregroundColor = color; });
}

View View::font(Font font) const
{
    return environment([font](Environment& environment) { environment.font = font; });
}

View View::bold(bool isBold) const
{
    return environment([isBold](Environment& environment) { environment.bold = isBold; });
}

View View::lineLimit(std::optional<int> lines) const
{
    return environment([lines](Environment& environment) { environment.lineLimit = lines; });
}

View View::minimumScaleFactor(double factor) const
{
    // A factor of 0 becomes 0.01 and one of 2 becomes 1.
    return environment([factor](Environment& environment) { environment.minimumScaleFactor = std::clamp(factor, 0.01, 1.0); });
}

View View::multilineTextAlignment(TextAlignment alignment) const
{
    return environment([alignment](Environment& environment) { environment.multilineTextAlignment = alignment; });
}

View View::colorMultiply(Color color) const
{
    return environment([color](Environment& environment) {
        // Nested multiplications combine instead of replacing each other, starting from white,
        // which changes nothing: a red of 0.5 inside a red of 0.5 gives 0.25.
        Color previous = environment.colorMultiply.value_or(Color::white());
        environment.colorMultiply = Color { previous.red * color.red, previous.green * color.green, previous.blue * color.blue, previous.alpha * color.alpha };
    });
}

View View::environment(std::function<void(Environment&)> change) const
{
    return modified<EnvironmentNode>(*this, std::move(change));
}

View View::id(std::string identifier) const
{
    return modified<IdentifiedNode>(*this, std::move(identifier));
}

Size View::sizeThatFits(ProposedSize proposal, const Environment& environment) const
{
    LayoutPass pass;
    return m_node->sizeThatFits(proposal, LayoutContext(pass, environment));
}

void View::render(GraphicsContext& context, const Rect& bounds, const Environment& environment) const
{
    context.saveGraphicsState();
    // Clipped before the axes are turned, as `bounds` is in the context's own coordinates.
    context.clipToRect(bounds);
    // Moves the origin to the top left corner and then flips y: in bounds 20 high that start at 0,
    // the layout's y of 5 lands at 15 in the context.
    context.translateBy(bounds.minX(), bounds.maxY());
    context.scaleBy(1, -1);
    DrawingCanvas canvas(context);
    placeRoot(*m_node, bounds.size, environment, canvas);
    context.restoreGraphicsState();
}

Bitmap View::renderBitmap(Size size, double scale, const Environment& environment) const
{
    // Rounded up so that a fraction of a pixel at the edge still gets room: 100.3 points at scale
    // 2 are 200.6 pixels and become 201. If no context can be made, the result is an empty bitmap.
    auto context = GraphicsContext::createBitmapContext(int(std::ceil(size.width * scale)), int(std::ceil(size.height * scale)), PixelFormat::argb32, scale);
    if (!context)
        return Bitmap(0, 0, PixelFormat::argb32);
    render(*context, { 0, 0, size.width, size.height }, environment);
    return context->bitmap();
}

std::vector<Rect> View::leafFrames(Size size, const Environment& environment) const
{
    FrameCollector collector;
    placeRoot(*m_node, size, environment, collector);
    // The move is spelled out because a member of a local is not moved implicitly on return.
    return std::move(collector.frames);
}

} // namespace platform::declarative
