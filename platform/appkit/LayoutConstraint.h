#pragma once

#include <memory>
#include <vector>

namespace platform {

class View;

// One edge of a view, for constraints.
struct LayoutAnchor {
    enum class Edge { top, bottom, leading, trailing };

    View* view = nullptr;
    Edge edge = Edge::top;

    // "this edge == other edge + constant", inactive until activated.
    std::shared_ptr<class LayoutConstraint> constraintEqualToAnchor(const LayoutAnchor& other, double constant = 0) const;
};

// A constraint between two edges: first == second + constant, both measured in their common
// superview's coordinates. Leading is the left edge and trailing the right one (left-to-right text).
//
//     LayoutConstraint::activate({
//         button->bottomAnchor().constraintEqualToAnchor(view->bottomAnchor()),
//         button->leadingAnchor().constraintEqualToAnchor(view->leadingAnchor(), 4),
//     });
//
// Solving is deliberately simple: a constraint moves the edge of the view that lies deeper in the
// view tree (the subview when one view contains the other, else the first view); a view whose two
// opposite edges are constrained is resized, one with one edge constrained keeps its size and moves.
// Active constraints are applied when the superview of the moved view lays out
// (View::layoutSubtreeIfNeeded). A constraint holds its views weakly in spirit: it is deactivated
// when either view goes. Main thread only.
class LayoutConstraint : public std::enable_shared_from_this<LayoutConstraint> {
public:
    LayoutConstraint(LayoutAnchor first, LayoutAnchor second, double constant);

    static void activate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
    static void deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);

    const LayoutAnchor& firstAnchor() const { return m_first; }
    const LayoutAnchor& secondAnchor() const { return m_second; }
    double constant() const { return m_constant; }
    void setConstant(double constant);
    bool isActive() const { return m_isActive; }
    void setActive(bool active);

    // The view whose edge this constraint sets, and the one it reads.
    View* constrainedView() const;
    View* referenceView() const;

private:
    friend class View;
    void viewWillGo();

    LayoutAnchor m_first;
    LayoutAnchor m_second;
    double m_constant;
    bool m_isActive = false;
};

} // namespace platform
