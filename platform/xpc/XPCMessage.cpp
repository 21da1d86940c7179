/*
 * Checks a one-way message against its interface and encodes it once, in the constructor.
 */
#include "platform/xpc/XPCMessage.h"

#include "platform/xpc/XPCFrame.h"

#include <stdexcept>

namespace platform {

XPCMessage::XPCMessage(const XPCInterface& interface, std::string selector, const std::vector<ArchiveObject>& arguments)
    : m_selector(std::move(selector))
    , m_argumentCount(arguments.size())
{
    const XPCInterface::Method* method = interface.method(m_selector);
    // A reply count of 0 is refused too, since such a method still has a reply block.
    if (!method || method->argumentCount != arguments.size() || method->replyArgumentCount)
        throw std::invalid_argument(interface.name() + " has no one-way " + m_selector + " with " + std::to_string(arguments.size()) + " arguments");
    // An encoding failure does not throw; it leaves the frame null and the reason filled in.
    if (auto bytes = XPCFrame::encodeArchiving(XPCFrame::Kind::message, m_selector, 0, arguments, &m_failureReason))
        m_frame = std::make_shared<const std::vector<uint8_t>>(std::move(*bytes));
}

} // namespace platform
