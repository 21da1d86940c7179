/*
 * Measures nodes through a cache that lasts one layout pass: sizeThatFits looks up node, context
 * identity and proposal, and calls measure only on a miss. A derived context is a copy whose
 * identity also mixes in the address of the node that made it, so one child under two parents gets
 * separate entries. drawUpright is separate and only flips coordinates around a drawing callback.
 */
#include "platform/declarative/ViewNode.h"

#include "platform/graphics/GraphicsContext.h"

#include <bit>
#include <functional>
#include <limits>

namespace platform::declarative {

namespace {

std::uint64_t combine(std::uint64_t seed, std::uint64_t value)
{
    return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

// Stands for "no length proposed" in cache keys.
constexpr double unproposed = -1;

} // namespace

std::size_t LayoutPass::KeyHash::operator()(const Key& key) const
{
    std::uint64_t hash = combine(reinterpret_cast<std::uintptr_t>(key.node), key.context);
    hash = combine(hash, std::bit_cast<std::uint64_t>(key.width));
    return combine(hash, std::bit_cast<std::uint64_t>(key.height));
}

LayoutContext::LayoutContext(LayoutPass& pass, const Environment& environment)
    : m_pass(&pass)
    , m_environment(&environment)
{
}

LayoutContext LayoutContext::withEnvironment(const ViewNode& node, const Environment& environment) const
{
    LayoutContext child = *this;
    child.m_environment = &environment;
    child.m_identity = combine(m_identity, reinterpret_cast<std::uintptr_t>(&node));
    return child;
}

LayoutContext LayoutContext::withStackAxis(const ViewNode& node, std::optional<Axis> axis) const
{
    LayoutContext child = *this;
    child.m_stackAxis = axis;
    // One is added because horizontal has the value 0 and would otherwise hash like no axis: none
    // gives 0, horizontal 1, vertical 2.
    child.m_identity = combine(combine(m_identity, reinterpret_cast<std::uintptr_t>(&node)), axis ? std::uint64_t(*axis) + 1 : 0);
    return child;
}

Size ViewNode::sizeThatFits(const ProposedSize& proposal, const LayoutContext& context) const
{
    double height = dependsOnProposedHeight() ? proposal.height.value_or(unproposed) : unproposed;
    LayoutPass::Key key { this, context.identity(), proposal.width.value_or(unproposed), height };
    auto& sizes = context.pass().sizes;
    if (auto found = sizes.find(key); found != sizes.end())
        return found->second;
    Size size = measure(proposal, context);
    // measure may call sizeThatFits again and insert into the same map, so the earlier iterator is
    // not reused here.
    sizes.emplace(key, size);
    return size;
}

void drawUpright(GraphicsContext& context, const Rect& frame, const std::function<void(const Rect& upright)>& draw)
{
    context.saveGraphicsState();
    context.translateBy(0, frame.maxY());
    context.scaleBy(1, -1);
    // After the flip, upright y 0 falls on the frame's bottom edge: for y 10 and height 20, 0 maps
    // to 30 and 20 maps to 10.
    draw({ frame.minX(), 0, frame.size.width, frame.size.height });
    context.restoreGraphicsState();
}

} // namespace platform::declarative
