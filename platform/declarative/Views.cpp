/*
 * Implements the basic views as node classes hidden behind factory functions that wrap them in a
 * View. A parent measures its children with sizeThatFits, then places them in frames of the sizes
 * they chose; leaves hand themselves to the canvas. Placing measures again with the final frame as
 * the offer, so nodes store no layout results, and the pass's cache absorbs repeated questions.
 * Containers keep their child views alive and work on a flattened list of raw node pointers.
 * Reader nodes build their content during the pass and leave it there, so that it outlives the
 * call.
 */
#include "platform/declarative/Views.h"

#include "platform/declarative/DefaultMetrics.h"
#include "platform/declarative/TextMeasurements.h"
#include "platform/declarative/ViewNode.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/SystemColors.h"
#include "platform/graphics/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::declarative {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// Lays children out in a row or column. The code speaks of main (along the axis) and cross (across
// it), so that one implementation serves both directions.
class StackNode final : public ViewNode {
public:
    StackNode(Axis axis, int alignment, double spacing, std::vector<View> children)
        : m_axis(axis), m_alignment(alignment), m_spacing(spacing), m_views(std::move(children))
    {
        // A group adds its elements here instead of itself, so spacing and sharing apply to them
        // directly. The pointers stay valid because m_views holds the trees they point into.
        for (const auto& view : m_views)
            view.node()->appendStackChildren(m_children);
    }

    void place(const Rect& frame, const LayoutContext& context, Canvas& canvas) const override
    {
        LayoutContext inner = context.withStackAxis(*this, m_axis);
        // The offer is now the stack's own size, which may differ from what measure was given, so
        // the shares are worked out afresh.
        std::vector<Size> sizes = childSizes(ProposedSize::of(frame.size), inner);
        double position = main(frame.origin);
        for (std::size_t i = 0; i < m_children.size(); ++i) {
            double crossFree = cross(frame.size) - cross(sizes[i]);
            // A child larger than the stack across the axis gives a negative rest: centred, it
            // sticks out equally on both sides.
            double crossOffset = m_alignment == 0 ? 0 : m_alignment == 1 ? crossFree / 2 : crossFree;
            Point origin = m_axis == Axis::horizontal ? Point { position, frame.minY() + crossOffset } : Point { frame.minX() + crossOffset, position };
            m_children[i]->place({ origin, sizes[i] }, inner, canvas);
            position += main(sizes[i]) + m_spacing;
        }
    }

private:
    double main(Size size) const { return m_axis == Axis::horizontal ? size.width : size.height; }
    double main(Point point) const { return m_axis == Axis::horizontal ? point.x : point.y; }
    double cross(Size size) const { return m_axis == Axis::horizontal ? size.height : size.width; }
    std::optional<double> main(const ProposedSize& proposal) const { return m_axis == Axis::horizontal ? proposal.width : proposal.height; }
    std::optional<double> cross(const ProposedSize& proposal) const { return m_axis == Axis::horizontal ? proposal.height : proposal.width; }
    ProposedSize proposal(std::optional<double> mainLength, std::optional<double> crossLength) const
    {
        return m_axis == Axis::horizontal ? ProposedSize { mainLength, crossLength } : ProposedSize { crossLength, mainLength };
    }

    // Spacers get only what the other children leave. The others come first, least flexible
    // first, each offered an equal share of what the ones before it left.
    std::vector<Size> childSizes(const ProposedSize& offer, const LayoutContext& context) const
    {
        std::size_t count = m_children.size();
        std::vector<Size> sizes(count);
        std::optional<double> crossLength = cross(offer);
        std::optional<double> mainLength = main(offer);
        // With no length to divide, nothing is shared out: children take their ideal length,
        // spacers included.
        if (!mainLength) {
            for (std::size_t i = 0; i < count; ++i)
                sizes[i] = m_children[i]->sizeThatFits(proposal(std::nullopt, crossLength), context);
            return sizes;
        }
        std::vector<double> flexibility(count);
        std::vector<std::size_t> others;
        std::vector<std::size_t> spacers;
        double spacersLeast = 0;
        for (std::size_t i = 0; i < count; ++i) {
            // Offers of nothing and of unlimited room give the range a child can take. A fixed box
            // has a flexibility of 0, a colour limited to 20 has 20, and a plain colour has
            // infinity.
            double least = main(m_children[i]->sizeThatFits(proposal(0.0, crossLength), context));
            double most = main(m_children[i]->sizeThatFits(proposal(infinity, crossLength), context));
            flexibility[i] = most - least;
            if (m_children[i]->isSpacer()) {
                spacers.push_back(i);
                spacersLeast += least;
            } else {
                others.push_back(i);
            }
        }
        // Serving rigid children first lets the flexible ones absorb what is left. With 100 to
        // share, a colour limited to 20 is offered 50 and takes 20, and a plain colour then gets
        // 80. In the reverse order the plain colour would take 50 and 30 would stay unused. The
        // stable sort keeps tree order between equals.
        std::stable_sort(others.begin(), others.end(), [&](std::size_t a, std::size_t b) { return flexibility[a] < flexibility[b]; });
        // The spacers' minimum is held back so that the other children cannot use it up, and is
        // returned before the spacers are served. With 100 to share and a spacer minimum of 20,
        // the others divide 80.
        double remaining = *mainLength - spacingTotal() - spacersLeast;
        auto serve = [&](const std::vector<std::size_t>& indices) {
            std::size_t left = indices.size();
            for (std::size_t index : indices) {
                // Children that took more than their share can leave a negative rest; the clamp
                // then offers 0, and a child may still answer with its minimum.
                double share = std::max(0.0, remaining / double(left));
                // Stored by child index, not in serving order, because place and measure walk the
                // children in tree order.
                sizes[index] = m_children[index]->sizeThatFits(proposal(share, crossLength), context);
                remaining -= main(sizes[index]);
                --left;
            }
        };
        serve(others);
        remaining += spacersLeast;
        serve(spacers);
        return sizes;
    }

    // The check for no children matters: the size is unsigned, so subtracting 1 from 0 would wrap
    // to a huge count.
    double spacingTotal() const { return m_children.empty() ? 0 : m_spacing * double(m_children.size() - 1); }

    Size measure(const ProposedSize& offer, const LayoutContext& context) const override
    {
        LayoutContext inner = context.withStackAxis(*this, m_axis);
        std::vector<Size> sizes = childSizes(offer, inner);
        // The result is the sum of what the children took, not the offer. Two boxes of 10 with a
        // spacing of 8 make 28 in any room, and children that do not fit make the stack larger
        // than its offer.
        double mainTotal = spacingTotal();
        double crossMax = 0;
        for (const Size& size : sizes) {
            mainTotal += main(size);
            crossMax = std::max(crossMax, cross(size));
        }
        return m_axis == Axis::horizontal ? Size { mainTotal, crossMax } : Size { crossMax, mainTotal };
    }

    Axis m_axis;
    // Across the axis: 0 leading/top, 1 centre, 2 trailing/bottom.
    int m_alignment;
    double m_spacing;
    std::vector<View> m_views;
    std::vector<const ViewNode*> m_children;
};

// Puts its children on top of one another. They are handed to the canvas in list order, so when
// drawn in that order a later child covers an earlier one.
class OverlayNode : public ViewNode {
public:
    OverlayNode(std::vector<View> children, Alignment alignment) : m_views(std::move(children)), m_alignment(alignment)
    {
        for (const auto& view : m_views)
            view.node()->appendStackChildren(m_children);
    }

    void place(const Rect& frame, const LayoutContext& context, Canvas& canvas) const override
    {
        // Clearing the axis stops a spacer or divider in here from following a stack further out.
        LayoutContext inner = context.withStackAxis(*this, std::nullopt);
        for (const ViewNode* child : m_children) {
            Size size = child->sizeThatFits(ProposedSize::of(frame.size), inner);
            child->place({ m_alignment.position(size, frame), size }, inner, canvas);
        }
    }

private:
    Size measure(const ProposedSize& proposal, const LayoutContext& context) const override
    {
        LayoutContext inner = context.withStackAxis(*this, std::nullopt);
        Size result;
        for (const ViewNode* child : m_children) {
            // Each child gets the full offer, and the two dimensions are maximised separately:
            // children of 40 by 20 and 10 by 30 give 40 by 30.
            Size size = child->sizeThatFits(proposal, inner);
            result = { std::max(result.width, size.width), std::max(result.height, size.height) };
        }
        return result;
    }

protected:
    std::vector<View> m_views;
    std::vector<const ViewNode*> m_children;
    Alignment m_alignment;
};

// Dissolves into its elements when a stack or overlay collects children. Anywhere else, for
// example as the root, it behaves as a centred overlay.
class GroupNode final : public OverlayNode {
public:
    explicit GroupNode(std::vector<View> children) : OverlayNode(std::move(children), Alignment::center()) {}

    void appendStackChildren(std::vector<const ViewNode*>& children) const override
    {
        // m_children was flattened by the constructor, so nested groups come out as a single list.
        children.insert(children.end(), m_children.begin(), m_children.end());
    }
};

class SpacerNode final : public LeafNode {
public:
    explicit SpacerNode(double minLength) : m_minLength(minLength) {}
    bool isSpacer() const override { return true; }

private:
    Size measure(const ProposedSize& proposal, const LayoutContext& context) const override
    {
        // The minimum wins over a smaller offer: with a minimum of 20, an offer of 5 gives 20 and
        // an offer of 70 gives 70.
        auto along = [this](std::optional<double> length) { return std::max(m_minLength, length.value_or(m_minLength)); };
        // Outside a stack there is no main axis, so the spacer stretches both ways. In a stack its
        // cross length is 0, so it never makes the stack thicker.
        if (!context.stackAxis())
            return { along(proposal.width), along(proposal.height) };
        if (*context.stackAxis() == Axis::horizontal)
            return { along(proposal.width), 0 };
        return { 0, along(proposal.height) };
    }

    double m_minLength;
};

// A thin line that runs across its stack: upright in a horizontal stack, level in a vertical one
// or outside any stack.
class DividerNode final : public LeafNode {
public:
    void draw(GraphicsContext& context, const Rect& frame, const LayoutContext& layout) const override
    {
        context.setFillColor(layout.environment().resolve(SystemColors::separator(layout.environment().colorScheme)));
        context.fillRect(frame, CompositingOperation::sourceOver);
    }

private:
    Size measure(const ProposedSize& proposal, const LayoutContext& context) const override
    {
        // A missing or infinite length counts as 0, so that a divider does not decide how wide a
        // stack is when the stack itself has no definite width. The siblings do.
        auto across = [](std::optional<double> length) { return length && std::isfinite(*length) ? *length : 0.0; };
        if (context.stackAxis() == Axis::horizontal)
            return { DefaultMetrics::dividerThickness, across(proposal.height) };
        return { across(proposal.width), DefaultMetrics::dividerThickness };
    }
};

class ColorNode final : public LeafNode {
public:
    explicit ColorNode(ViewColor color) : m_color(color) {}

    void draw(GraphicsContext& context, const Rect& frame, const LayoutContext& layout) const override
    {
        context.setFillColor(layout.environment().resolve(m_color));
        context.fillRect(frame, CompositingOperation::sourceOver);
    }

private:
    Size measure(const ProposedSize& proposal, const LayoutContext&) const override
    {
        // Only a missing length falls back to the ideal. An infinite one passes through, which is
        // how a stack finds out that a colour can grow without limit.
        return { lengthOr(proposal.width, DefaultMetrics::idealShapeLength), lengthOr(proposal.height, DefaultMetrics::idealShapeLength) };
    }

    ViewColor m_color;
};

class TextNode final : public LeafNode {
public:
    explicit TextNode(std::string text) : m_text(std::move(text)) {}

    void draw(GraphicsContext& context, const Rect& frame, const LayoutContext& layout) const override
    {
        const Environment& environment = layout.environment();
        // The node keeps no font from measuring, so it is derived again, this time from the width
        // of the frame. Measuring and drawing must therefore go through the same helpers.
        Font font = fittedFont(ProposedSize::of(frame.size).width, environment);
        TextOptions options = textOptions(frame.size.width, environment);
        Color color = environment.resolvedForeground();
        drawUpright(context, frame, [&](const Rect& upright) { TextLayout::draw(context, m_text, font, color, upright, options); });
    }

private:
    static TextOptions textOptions(std::optional<double> width, const Environment& environment)
    {
        TextOptions options;
        // An unlimited or missing width leaves the option at its default.
        if (width && std::isfinite(*width))
            options.width = *width;
        options.maximumNumberOfLines = environment.lineLimit.value_or(0);
        options.alignment = environment.multilineTextAlignment;
        return options;
    }

    // The environment's font, shrunk (down to the minimum scale factor) when its one line is
    // wider than `width`.
    Font fittedFont(std::optional<double> width, const Environment& environment) const
    {
        Font font = environment.bold ? environment.font.withBold() : environment.font;
        // A minimum scale factor of 1 or more turns shrinking off, and without a finite width
        // there is nothing to fit into.
        if (environment.minimumScaleFactor >= 1 || !width || !std::isfinite(*width))
            return font;
        double natural = measureText(m_text, font).width;
        // The second test also keeps a text without width, such as an empty one, out of the
        // division below.
        if (natural <= *width || natural <= 0)
            return font;
        font.pointSize *= std::max(environment.minimumScaleFactor, *width / natural);
        return font;
    }

    // The width alone decides how the text wraps, and measure never reads the proposed height.
    bool dependsOnProposedHeight() const override { return false; }

    Size measure(const ProposedSize& proposal, const LayoutContext& context) const override
    {
        const Environment& environment = context.environment();
        Font font = environment.bold ? environment.font.withBold() : environment.font;
        // The request for the natural size further down proposes no width and ends in this branch,
        // so the recursion goes one level deep.
        if (!proposal.width || !std::isfinite(*proposal.width))
            return measureText(m_text, font, textOptions(std::nullopt, environment));
        // Offered at least its natural width, a text takes its natural size: no second layout.
        Size natural = sizeThatFits(ProposedSize::ideal(), context);
        if (*proposal.width >= natural.width)
            return natural;
        Size size = measureText(m_text, fittedFont(proposal.width, environment), textOptions(proposal.width, environment));
        // Glyph widths need not shrink in exact proportion to the point size, so a fitted line
        // could still measure slightly too wide. The cap keeps it within the offer.
        if (environment.minimumScaleFactor < 1)
            size.width = std::min(size.width, *proposal.width);
        return size;
    }

    std::string m_text;
};

// Takes the room it is offered without asking its content, since the content can only be built
// once the final size is known. Content of another size does not change the reader's own size.
class GeometryReaderNode final : public ViewNode {
public:
    explicit GeometryReaderNode(std::function<View(Size)> content) : m_content(std::move(content)) {}

    void place(const Rect& frame, const LayoutContext& context, Canvas& canvas) const override
    {
        View content = m_content(frame.size);
        // If the content were freed during the pass, a new node could get the same address and be
        // given the old node's cached size.
        context.pass().builtViews.push_back(content);
        LayoutContext inner = context.withStackAxis(*this, std::nullopt);
        Size size = content.node()->sizeThatFits(ProposedSize::of(frame.size), inner);
        // The content sits at the top leading corner with the size it chose: 40 by 10 in an 80 by
        // 40 reader leaves the rest empty.
        content.node()->place({ frame.origin, size }, inner, canvas);
    }

private:
    Size measure(const ProposedSize& proposal, const LayoutContext&) const override
    {
        return { lengthOr(proposal.width, DefaultMetrics::idealShapeLength), lengthOr(proposal.height, DefaultMetrics::idealShapeLength) };
    }

    std::function<View(Size)> m_content;
};

// Passes its frame and context on unchanged, so the built content still sees the axis of the
// surrounding stack. The stack itself sees only the reader, whose isSpacer is false, so a spacer
// built in here is served among the other children.
class EnvironmentReaderNode final : public ViewNode {
public:
    explicit EnvironmentReaderNode(std::function<View(const Environment&)> content) : m_content(std::move(content)) {}

    void place(const Rect& frame, const LayoutContext& context, Canvas& canvas) const override
    {
        build(context).node()->place(frame, context, canvas);
    }

private:
    Size measure(const ProposedSize& proposal, const LayoutContext& context) const override
    {
        return build(context).node()->sizeThatFits(proposal, context);
    }

    // Kept by the pass, as the sizes it remembers are keyed by node.
    View build(const LayoutContext& context) const
    {
        // The callback can run several times in a pass, for different proposals and again for
        // placing, so it should give equal content for an equal environment.
        View content = m_content(context.environment());
        context.pass().builtViews.push_back(content);
        return content;
    }

    std::function<View(const Environment&)> m_content;
};

// Turns both alignment types into the one numbering that StackNode uses, so that the node need not
// know which axis the alignment came from.
int crossAlignment(VerticalAlignment alignment)
{
    return alignment == VerticalAlignment::top ? 0 : alignment == VerticalAlignment::center ? 1 : 2;
}

int crossAlignment(HorizontalAlignment alignment)
{
    return alignment == HorizontalAlignment::leading ? 0 : alignment == HorizontalAlignment::center ? 1 : 2;
}

} // namespace

View HStack(VerticalAlignment alignment, std::optional<double> spacing, std::vector<View> children)
{
    // Only a missing spacing takes the default; an explicit 0 is kept and puts the children edge
    // to edge.
    return View(std::make_shared<StackNode>(Axis::horizontal, crossAlignment(alignment), spacing.value_or(DefaultMetrics::spacing), std::move(children)));
}

View HStack(std::vector<View> children)
{
    return HStack(VerticalAlignment::center, std::nullopt, std::move(children));
}

View VStack(HorizontalAlignment alignment, std::optional<double> spacing, std::vector<View> children)
{
    return View(std::make_shared<StackNode>(Axis::vertical, crossAlignment(alignment), spacing.value_or(DefaultMetrics::spacing), std::move(children)));
}

View VStack(std::vector<View> children)
{
    return VStack(HorizontalAlignment::center, std::nullopt, std::move(children));
}

View ZStack(std::vector<View> children, Alignment alignment)
{
    return View(std::make_shared<OverlayNode>(std::move(children), alignment));
}

View Spacer(std::optional<double> minLength)
{
    // A minimum of 0 is likewise a real value, different from none given.
    return View(std::make_shared<SpacerNode>(minLength.value_or(DefaultMetrics::spacerMinLength)));
}

View Divider()
{
    return View(std::make_shared<DividerNode>());
}

View Text(std::string text)
{
    return View(std::make_shared<TextNode>(std::move(text)));
}

// A plain Color is accepted too, as ViewColor converts from it implicitly. The label colours stay
// symbolic until drawing, when the environment resolves them.
View ColorView(ViewColor color)
{
    return View(std::make_shared<ColorNode>(color));
}

View GeometryReader(std::function<View(Size)> content)
{
    return View(std::make_shared<GeometryReaderNode>(std::move(content)));
}

View EnvironmentReader(std::function<View(const Environment&)> content)
{
    return View(std::make_shared<EnvironmentReaderNode>(std::move(content)));
}

View Group(std::vector<View> children)
{
    return View(std::make_shared<GroupNode>(std::move(children)));
}

} // namespace platform::declarative
