#pragma once

#include "platform/foundation/ArchiveObject.h"
#include "platform/foundation/Error.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class XPCConnection;
class XPCMessage;

// Sends messages of the connection's remote object interface to the peer. Made by
// XPCConnection::remoteObjectProxyWithErrorHandler (asynchronous) and
// synchronousRemoteObjectProxyWithErrorHandler; keeps the connection alive.
//
//   connection->remoteObjectProxyWithErrorHandler([](const Error& error) { ... })
//       .send("greet:withReply:", { ArchiveObject(Value("hello")) }, [](std::vector<ArchiveObject> reply) { ... });
//
// For a message with a reply block exactly one of the reply handler and the error handler runs:
// the reply handler with the peer's answer, the error handler when the message cannot be sent or
// the connection is interrupted or invalidated before the answer (or the answer cannot be used).
// Asynchronous proxies run them on the connection's queue; synchronous ones on the sending thread
// before send returns (waiting at most XPCConnection::synchronousReplyTimeout). For a message
// without a reply block the error handler runs only when it cannot be sent. A prepared XPCMessage
// is sent as its own selector and arguments would be, without encoding them again. Any thread;
// never blocks, except a synchronous send waiting for its answer.
class XPCRemoteProxy {
public:
    using ReplyHandler = std::function<void(std::vector<ArchiveObject> arguments)>;
    using ErrorHandler = std::function<void(const Error&)>;

    void send(const std::string& selector, std::vector<ArchiveObject> arguments, ReplyHandler reply = {}) const;
    void send(const XPCMessage& message) const;

    bool isSynchronous() const { return m_synchronous; }
    const std::shared_ptr<XPCConnection>& connection() const { return m_connection; }

private:
    friend class XPCConnection;
    XPCRemoteProxy(std::shared_ptr<XPCConnection>, ErrorHandler, bool synchronous);

    std::shared_ptr<XPCConnection> m_connection;
    ErrorHandler m_errorHandler;
    bool m_synchronous;
};

} // namespace platform
