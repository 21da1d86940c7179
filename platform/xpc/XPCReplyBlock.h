#pragma once

#include "platform/foundation/ArchiveObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class XPCConnection;

// The reply block of one message received from the peer: call it once with the reply's
// arguments, from any thread, now or later. Copies share one block and only the first call
// counts. A block whose last copy goes away without having been called tells the peer, whose
// error handler then runs, so a sender always hears back. An empty block (the message takes no
// reply) does nothing.
class XPCReplyBlock {
public:
    XPCReplyBlock() = default;

    explicit operator bool() const { return static_cast<bool>(m_state); }
    void operator()(std::vector<ArchiveObject> arguments) const;

private:
    friend class XPCConnection;
    struct State;
    static XPCReplyBlock make(std::weak_ptr<XPCConnection>, uint64_t sequence, std::string selector);
    explicit XPCReplyBlock(std::shared_ptr<State>);

    std::shared_ptr<State> m_state;
};

} // namespace platform
