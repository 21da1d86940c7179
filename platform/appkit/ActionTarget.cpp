/*
 * Dispatches actions through a map from selector name to callable; asking for or performing an
 * unknown selector gives false and adds no entry.
 */
#include "platform/appkit/ActionTarget.h"

namespace platform {

bool ActionTarget::respondsToSelector(const std::string& selector) const
{
    return m_actionMethods.contains(selector);
}

bool ActionTarget::performAction(const std::string& selector, Object* sender)
{
    auto method = m_actionMethods.find(selector);
    if (method == m_actionMethods.end())
        return false;
    // A copy: the method may replace itself.
    auto call = method->second;
    call(sender);
    // True means that a method was found and called, not that it achieved anything.
    return true;
}

bool ActionTarget::validateMenuItem(const MenuItem&)
{
    return true;
}

void ActionTarget::addActionMethod(std::string selector, ActionMethod method)
{
    m_actionMethods.insert_or_assign(std::move(selector), std::move(method));
}

} // namespace platform
