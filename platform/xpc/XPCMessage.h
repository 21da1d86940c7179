#pragma once

#include "platform/foundation/ArchiveObject.h"
#include "platform/xpc/XPCInterface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// A message without a reply block, checked against its interface and encoded into a frame once,
// so that one encoding can go to any number of connections (XPCRemoteProxy::send). A frame of
// such a message holds nothing of the connection it travels on (its sequence is 0), so every
// connection gets the same bytes.
//
//   XPCMessage note(interface, "note:", { ArchiveObject(Value("hello")) });
//   for (auto& connection : connections)
//       connection->remoteObjectProxyWithErrorHandler(onError).send(note);
//
// A frame that cannot be written or passes XPCFrame::sizeLimit leaves the message without a
// frame; every send of it then fails as a send of those arguments would. A value type whose
// copies share the frame; immutable, so usable from any thread.
class XPCMessage {
public:
    // Throws std::invalid_argument when `interface` has no such selector without a reply block
    // taking that many arguments.
    XPCMessage(const XPCInterface& interface, std::string selector, const std::vector<ArchiveObject>& arguments);

    const std::string& selector() const { return m_selector; }
    size_t argumentCount() const { return m_argumentCount; }
    // The length-prefixed frame; nullptr when it could not be made, failureReason() says why.
    const std::shared_ptr<const std::vector<uint8_t>>& frame() const { return m_frame; }
    const std::string& failureReason() const { return m_failureReason; }

private:
    std::string m_selector;
    size_t m_argumentCount;
    std::shared_ptr<const std::vector<uint8_t>> m_frame;
    std::string m_failureReason;
};

} // namespace platform
