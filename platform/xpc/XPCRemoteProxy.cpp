/*
 * Passes each send on to the connection together with the error handler and mode chosen when the
 * proxy was made.
 */
#include "platform/xpc/XPCRemoteProxy.h"

#include "platform/xpc/XPCConnection.h"

namespace platform {

XPCRemoteProxy::XPCRemoteProxy(std::shared_ptr<XPCConnection> connection, ErrorHandler errorHandler, bool synchronous)
    : m_connection(std::move(connection))
    , m_errorHandler(std::move(errorHandler))
    , m_synchronous(synchronous)
{
}

void XPCRemoteProxy::send(const std::string& selector, std::vector<ArchiveObject> arguments, ReplyHandler reply) const
{
    // The arguments and reply handler are moved, but the error handler stays in the proxy, which
    // can therefore send again.
    m_connection->send(selector, std::move(arguments), std::move(reply), m_errorHandler, m_synchronous);
}

void XPCRemoteProxy::send(const XPCMessage& message) const
{
    m_connection->send(message, m_errorHandler, m_synchronous);
}

} // namespace platform
