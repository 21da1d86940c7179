#pragma once

#include <memory>

namespace platform {

class XPCConnection;
class XPCListener;

// Decides about every connection a listener accepts.
class XPCListenerDelegate {
public:
    virtual ~XPCListenerDelegate() = default;

    // On the listener's queue. `newConnection` is not resumed yet and carries the peer's
    // credentials; to accept, configure it, resume it and answer true. On false the connection is
    // invalidated and the peer sees its connection invalidated.
    virtual bool listenerShouldAcceptNewConnection(XPCListener& listener, const std::shared_ptr<XPCConnection>& newConnection) = 0;
};

} // namespace platform
