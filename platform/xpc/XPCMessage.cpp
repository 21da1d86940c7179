#include "platform/xpc/XPCMessage.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/xpc/XPCFrame.h"

#include <stdexcept>

namespace platform {

XPCMessage::XPCMessage(const XPCInterface& interface, std::string selector, const std::vector<ArchiveObject>& arguments)
    : m_selector(std::move(selector))
    , m_argumentCount(arguments.size())
{
    const XPCInterface::Method* method = interface.method(m_selector);
    if (!method || method->argumentCount != arguments.size() || method->replyArgumentCount)
        throw std::invalid_argument(interface.name() + " has no one-way " + m_selector + " with " + std::to_string(arguments.size()) + " arguments");
    XPCFrame frame;
    frame.selector = m_selector;
    for (const ArchiveObject& argument : arguments)
        frame.arguments.push_back(KeyedArchiver::archive(argument));
    if (auto bytes = frame.encode(&m_failureReason))
        m_frame = std::make_shared<const std::vector<uint8_t>>(std::move(*bytes));
}

} // namespace platform
