#pragma once

#include "platform/foundation/ArchiveObject.h"
#include "platform/xpc/XPCReplyBlock.h"

#include <string>
#include <vector>

namespace platform {

// What a connection delivers the peer's messages to. Typed objects are wrapped in an adapter that
// turns each selector of its interface into a call.
class XPCExportedObject {
public:
    virtual ~XPCExportedObject() = default;

    // One message, on the connection's queue, one at a time in the order sent;
    // XPCConnection::current() is the connection meanwhile. The arguments are those of the
    // exported interface's selector, each of a class allowed there. `reply` is empty when the
    // selector takes no reply block.
    virtual void handleMessage(const std::string& selector, std::vector<ArchiveObject> arguments, XPCReplyBlock reply) = 0;
};

} // namespace platform
