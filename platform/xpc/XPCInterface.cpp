/*
 * Keeps each selector's description beside two lists of permitted classes, one slot per argument
 * and one per reply argument. Construction fixes the number of slots and fills them with the
 * defaults; afterwards only the contents of a slot are replaced. Reading and writing a slot share
 * one lookup, so both reject the same selectors and indexes.
 */
#include "platform/xpc/XPCInterface.h"

#include <stdexcept>

namespace platform {

XPCInterface::XPCInterface(std::string name, std::vector<Method> methods)
    : m_name(std::move(name))
{
    for (Method& method : methods) {
        // A method without a reply block gets an empty reply list, just like one whose reply block
        // takes no arguments, so place() rejects every reply index for both.
        Entry entry { method, std::vector<ArchiveClassSet>(method.argumentCount, defaultClasses()),
            std::vector<ArchiveClassSet>(method.replyArgumentCount.value_or(0), defaultClasses()) };
        m_entries.push_back(std::move(entry));
    }
}

const ArchiveClassSet& XPCInterface::defaultClasses()
{
    static const ArchiveClassSet classes { &ArchiveClass::string(), &ArchiveClass::number(), &ArchiveClass::data(),
        &ArchiveClass::date(), &ArchiveClass::array(), &ArchiveClass::dictionary(), &ArchiveClass::error() };
    return classes;
}

const XPCInterface::Entry* XPCInterface::entry(std::string_view selector) const
{
    // The first match wins, so a selector given twice is answered from its earlier entry.
    for (const Entry& entry : m_entries) {
        if (entry.method.selector == selector)
            return &entry;
    }
    return nullptr;
}

const XPCInterface::Method* XPCInterface::method(std::string_view selector) const
{
    const Entry* found = entry(selector);
    return found ? &found->method : nullptr;
}

std::vector<XPCInterface::Method> XPCInterface::methods() const
{
    std::vector<Method> methods;
    for (const Entry& entry : m_entries)
        methods.push_back(entry.method);
    return methods;
}

const ArchiveClassSet& XPCInterface::place(std::string_view selector, size_t argumentIndex, bool ofReply) const
{
    const Entry* found = entry(selector);
    if (!found)
        throw std::invalid_argument(m_name + " has no selector " + std::string(selector));
    const std::vector<ArchiveClassSet>& places = ofReply ? found->replyClasses : found->argumentClasses;
    if (argumentIndex >= places.size())
        throw std::invalid_argument(m_name + " " + std::string(selector) + " has no argument " + std::to_string(argumentIndex));
    return places[argumentIndex];
}

void XPCInterface::setClasses(ArchiveClassSet classes, std::string_view selector, size_t argumentIndex, bool ofReply)
{
    // The cast is allowed because this method is not const, so the slot is not a const object;
    // place() is const only so that classes() can use it too.
    const_cast<ArchiveClassSet&>(place(selector, argumentIndex, ofReply)) = std::move(classes);
}

const ArchiveClassSet& XPCInterface::classes(std::string_view selector, size_t argumentIndex, bool ofReply) const
{
    return place(selector, argumentIndex, ofReply);
}

} // namespace platform
