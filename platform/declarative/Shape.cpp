/*
 * Draws circles, whole or trimmed, as leaves of a view tree. A shape carries its outline and, as a
 * view, a node that fills it with the foreground colour; inset and trim return a new shape with a
 * changed outline, while fill and stroke end the chain with a plain view that has its paint fixed.
 * Colours are resolved only when the node draws, from the environment it is drawn in.
 */
#include "platform/declarative/Shape.h"

#include "platform/declarative/DefaultMetrics.h"
#include "platform/declarative/ViewNode.h"
#include "platform/graphics/GraphicsContext.h"

#include <algorithm>
#include <numbers>

namespace platform::declarative {

namespace {

LineCap lineCap(StrokeCap cap)
{
    return cap == StrokeCap::round ? LineCap::round : cap == StrokeCap::square ? LineCap::square : LineCap::butt;
}

LineJoin lineJoin(StrokeJoin join)
{
    return join == StrokeJoin::round ? LineJoin::round : join == StrokeJoin::bevel ? LineJoin::bevel : LineJoin::miter;
}

class ShapeNode final : public LeafNode {
public:
    ShapeNode(Shape::Outline outline, Shape::Paint paint, std::optional<StrokeStyle> stroke)
        : m_outline(outline), m_paint(std::move(paint)), m_stroke(stroke)
    {
    }

    void draw(GraphicsContext& context, const Rect& frame, const LayoutContext& layout) const override
    {
        double from = std::clamp(m_outline.trimFrom, 0.0, 1.0);
        double to = std::clamp(m_outline.trimTo, 0.0, 1.0);
        Rect inset = frame.insetBy(m_outline.inset, m_outline.inset);
        // Half the shorter side, so the circle fits: a 100 by 60 frame with inset 5 leaves 90 by
        // 50 and a radius of 25. An inset that eats up the frame draws nothing.
        double radius = std::min(inset.size.width, inset.size.height) / 2;
        if (to <= from || radius <= 0)
            return;
        constexpr double turn = 2 * std::numbers::pi;
        Path path = Path::arc(inset.center(), radius, from * turn, to * turn);
        // A stroked part of the circle stays open, so that its ends get their line caps. A fill or
        // a full turn is closed.
        if (!m_stroke || (from == 0 && to == 1))
            path.close();

        context.saveGraphicsState();
        if (m_stroke) {
            context.setLineWidth(m_stroke->lineWidth);
            context.setLineCap(lineCap(m_stroke->lineCap));
            context.setLineJoin(lineJoin(m_stroke->lineJoin));
            context.setMiterLimit(m_stroke->miterLimit);
        }
        const Environment& environment = layout.environment();
        if (const auto* gradient = std::get_if<AngularGradient>(&m_paint)) {
            std::vector<Color> colors;
            for (const auto& color : gradient->colors)
                colors.push_back(environment.resolve(color));
            constexpr double radiansPerDegree = std::numbers::pi / 180;
            context.drawWithAngularGradient(path, m_stroke ? GraphicsContext::PathDrawingMode::stroke : GraphicsContext::PathDrawingMode::fill,
                frame.center(), gradient->startAngle * radiansPerDegree, gradient->endAngle * radiansPerDegree, colors);
        } else {
            const auto* color = std::get_if<ViewColor>(&m_paint);
            // An empty paint (`std::monostate`) means the foreground colour of the environment.
            Color resolved = color ? environment.resolve(*color) : environment.resolvedForeground();
            context.setFillColor(resolved);
            context.setStrokeColor(resolved);
            if (m_stroke)
                context.stroke(path);
            else
                context.fill(path);
        }
        context.restoreGraphicsState();
    }

private:
    Size measure(const ProposedSize& proposal, const LayoutContext&) const override
    {
        return { lengthOr(proposal.width, DefaultMetrics::idealShapeLength), lengthOr(proposal.height, DefaultMetrics::idealShapeLength) };
    }

    Shape::Outline m_outline;
    Shape::Paint m_paint;
    std::optional<StrokeStyle> m_stroke;
};

} // namespace

Shape::Shape(Outline outline)
    : View(std::make_shared<ShapeNode>(outline, std::monostate {}, std::nullopt))
    , m_outline(outline)
{
}

Shape Shape::inset(double amount) const
{
    Outline outline = m_outline;
    // Insets add up: 2 and then 3 gives 5.
    outline.inset += amount;
    return Shape(outline);
}

Shape Shape::trim(double from, double to) const
{
    // Trims compose: the second picks its part out of what the first kept.
    Outline outline = m_outline;
    // `trim(0.5, 1).trim(0, 0.5)` has a length of 0.5 to pick from and keeps 0.5 to 0.75 of the
    // whole circle.
    double length = m_outline.trimTo - m_outline.trimFrom;
    outline.trimFrom = m_outline.trimFrom + length * std::clamp(from, 0.0, 1.0);
    outline.trimTo = m_outline.trimFrom + length * std::clamp(to, 0.0, 1.0);
    return Shape(outline);
}

View Shape::fill(Paint paint) const
{
    return View(std::make_shared<ShapeNode>(m_outline, std::move(paint), std::nullopt));
}

View Shape::stroke(Paint paint, StrokeStyle style) const
{
    // A stroke straddles its outline, so a line width of 4 reaches 2 beyond the circle; an inset
    // of half the line width keeps it inside the frame.
    return View(std::make_shared<ShapeNode>(m_outline, std::move(paint), style));
}

Shape Circle()
{
    return Shape(Shape::Outline {});
}

} // namespace platform::declarative
