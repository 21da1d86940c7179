#pragma once

#include "platform/declarative/Environment.h"
#include "platform/declarative/LayoutTypes.h"
#include "platform/declarative/View.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform {
class GraphicsContext;
}

namespace platform::declarative {

class ViewNode;

enum class Axis { horizontal, vertical };

// What one layout pass shares: measured sizes (a stack asks its children several times) and the
// views that geometry readers build while the pass runs.
class LayoutPass {
public:
    struct Key {
        const ViewNode* node;
        std::uint64_t context;
        double width;
        double height;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };

    std::unordered_map<Key, Size, KeyHash> sizes;
    std::vector<View> builtViews;
};

// Where a node is evaluated: the environment, the axis of the stack it is a child of, and an
// identity of the two for the pass's cache.
class LayoutContext {
public:
    LayoutContext(LayoutPass& pass, const Environment& environment);

    const Environment& environment() const { return *m_environment; }
    std::optional<Axis> stackAxis() const { return m_stackAxis; }
    LayoutPass& pass() const { return *m_pass; }
    std::uint64_t identity() const { return m_identity; }

    // The context of a child whose environment `node` changed (the environment lives in the node).
    LayoutContext withEnvironment(const ViewNode& node, const Environment& environment) const;
    // The context of a stack's or another container's children.
    LayoutContext withStackAxis(const ViewNode& node, std::optional<Axis> axis) const;

private:
    LayoutPass* m_pass;
    const Environment* m_environment;
    std::optional<Axis> m_stackAxis;
    std::uint64_t m_identity = 0;
};

// Receives the placed tree: a renderer draws the leaves, a frame collector records them.
class Canvas {
public:
    virtual ~Canvas() = default;
    virtual void save() = 0;
    virtual void restore() = 0;
    virtual void translate(double dx, double dy) = 0;
    virtual void rotate(double radians, Point center) = 0;
    virtual void beginLayer(double opacity) = 0;
    virtual void endLayer() = 0;
    virtual void leaf(const ViewNode& node, const Rect& frame, const LayoutContext& context) = 0;
};

// A node of a view tree. Immutable; shared by every view value that holds it.
class ViewNode {
public:
    virtual ~ViewNode() = default;

    // The size taken when offered `proposal`, remembered for the rest of the pass.
    Size sizeThatFits(const ProposedSize& proposal, const LayoutContext& context) const;
    // Lays the node out in `frame` (its own size, chosen by sizeThatFits) and hands it to the
    // canvas.
    virtual void place(const Rect& frame, const LayoutContext& context, Canvas& canvas) const = 0;
    // Leaves draw themselves; layout coordinates, y downwards.
    virtual void draw(GraphicsContext&, const Rect&, const LayoutContext&) const { }

    // The children a stack lays out in place of this node (a repeated group gives its elements).
    virtual void appendStackChildren(std::vector<const ViewNode*>& children) const { children.push_back(this); }
    // Spacers are served last by stacks.
    virtual bool isSpacer() const { return false; }

protected:
    virtual Size measure(const ProposedSize& proposal, const LayoutContext& context) const = 0;
    // False for a node whose size never depends on the proposed height (a text), so that
    // proposals that differ only in height share one measurement.
    virtual bool dependsOnProposedHeight() const { return true; }
};

// A node that draws itself in the frame it is given.
class LeafNode : public ViewNode {
public:
    void place(const Rect& frame, const LayoutContext& context, Canvas& canvas) const override { canvas.leaf(*this, frame, context); }
};

// Draws y-upwards content (images, text) into `frame` of a context whose coordinates are the
// layout's (y downwards).
void drawUpright(GraphicsContext& context, const Rect& frame, const std::function<void(const Rect& upright)>& draw);

// A proposed length, with none standing for `ideal`.
inline double lengthOr(std::optional<double> length, double ideal) { return length ? *length : ideal; }

} // namespace platform::declarative
