/*
 * Stores class descriptions by name under one mutex and resolves inheritance at lookup, not at
 * registration. A class may therefore be registered before its superclass, and a replaced
 * superclass shows in the next lookup. Lookups return copies, which callers use after the lock is
 * released.
 */
#include "platform/appkit/InterfaceClassRegistry.h"

#include "platform/appkit/StandardInterfaceClasses.h"

namespace platform {

namespace {

template<typename Hook>
void inherit(Hook& hook, const Hook& superclassHook)
{
    if (!hook)
        hook = superclassHook;
}

}

InterfaceClassRegistry& InterfaceClassRegistry::shared()
{
    static InterfaceClassRegistry registry;
    static std::once_flag standardClasses;
    // Concurrent first callers wait here until the standard classes are in.
    std::call_once(standardClasses, [] { registerStandardInterfaceClasses(registry); });
    return registry;
}

void InterfaceClassRegistry::registerClass(InterfaceClass description)
{
    std::lock_guard lock(m_mutex);
    // Copied first, because the same call below moves the description away.
    auto name = description.name;
    m_classes.insert_or_assign(std::move(name), std::move(description));
}

std::optional<InterfaceClass> InterfaceClassRegistry::classNamed(const std::string& name) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_classes.find(name);
    if (found == m_classes.end())
        return std::nullopt;
    InterfaceClass resolved = found->second;
    // The depth limit ends a superclass cycle: with two registered classes naming each other,
    // depth reaches 3 and the lookup gives nullopt.
    for (size_t depth = 0; !found->second.superclass.empty(); ++depth) {
        found = m_classes.find(found->second.superclass);
        if (found == m_classes.end() || depth > m_classes.size())
            return std::nullopt;
        const InterfaceClass& superclass = found->second;
        // insert keeps existing keys, so the entry nearest the subclass wins.
        resolved.outlets.insert(superclass.outlets.begin(), superclass.outlets.end());
        resolved.properties.insert(superclass.properties.begin(), superclass.properties.end());
        inherit(resolved.setFrame, superclass.setFrame);
        inherit(resolved.addSubview, superclass.addSubview);
        inherit(resolved.setAction, superclass.setAction);
    }
    return resolved;
}

void InterfaceClassRegistry::setConstraintActivator(ConstraintActivator activator)
{
    std::lock_guard lock(m_mutex);
    m_constraintActivator = std::move(activator);
}

InterfaceClassRegistry::ConstraintActivator InterfaceClassRegistry::constraintActivator() const
{
    std::lock_guard lock(m_mutex);
    return m_constraintActivator;
}

}
