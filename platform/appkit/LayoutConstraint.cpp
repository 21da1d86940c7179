/*
 * Ties two view edges together and asks for layout when the tie changes. setActive adds the
 * constraint to the views' m_constraints lists or takes it out, and constrainedView decides whose
 * superview gets the layout request.
 */
#include "platform/appkit/LayoutConstraint.h"

#include "platform/appkit/View.h"
#include "platform/dispatch/ThreadChecks.h"

namespace platform {

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintEqualToAnchor(const LayoutAnchor& other, double constant) const
{
    return std::make_shared<LayoutConstraint>(*this, other, constant);
}

LayoutConstraint::LayoutConstraint(LayoutAnchor first, LayoutAnchor second, double constant)
    : m_first(first)
    , m_second(second)
    , m_constant(constant)
{
}

void LayoutConstraint::activate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints)
{
    for (const auto& constraint : constraints)
        constraint->setActive(true);
}

void LayoutConstraint::deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints)
{
    for (const auto& constraint : constraints)
        constraint->setActive(false);
}

View* LayoutConstraint::constrainedView() const
{
    // Swaps the roles when the second view lies inside the first: a container's edge tied to its
    // button's moves the button. With one view at both ends the answer is the first view.
    if (m_second.view && m_first.view && m_second.view->isDescendantOf(m_first.view) && m_second.view != m_first.view)
        return m_second.view;
    return m_first.view;
}

View* LayoutConstraint::referenceView() const
{
    return constrainedView() == m_first.view ? m_second.view : m_first.view;
}

void LayoutConstraint::setConstant(double constant)
{
    m_constant = constant;
    if (auto* view = constrainedView(); m_isActive && view && view->superview())
        view->superview()->setNeedsLayout();
}

void LayoutConstraint::setActive(bool active)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (active == m_isActive || !m_first.view || !m_second.view)
        return;
    m_isActive = active;
    for (View* view : { m_first.view, m_second.view }) {
        if (active)
            view->m_constraints.push_back(shared_from_this());
        else
            view->forgetConstraint(this);
        // With both edges on one view, a second pass would put the constraint in its list twice.
        if (view == m_first.view && m_first.view == m_second.view)
            break;
    }
    if (View* superview = constrainedView()->superview())
        superview->setNeedsLayout();
}

void LayoutConstraint::viewWillGo()
{
    // The views' lists hold shared pointers to this object, so forgetting it may drop the last
    // one; the local pointer keeps it alive until the end.
    auto protectedThis = shared_from_this();
    m_isActive = false;
    m_first.view->forgetConstraint(this);
    m_second.view->forgetConstraint(this);
}

} // namespace platform
