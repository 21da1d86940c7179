#pragma once

#include "platform/base/Subscription.h"

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>

namespace platform {

// Counts a listener's open connections, in all and per peer process, and refuses a connection that
// would pass either limit. A place is held by the token admit() answers until the token is
// destroyed, which may outlive the listener and happen on any thread. Thread-safe.
class XPCAdmissions : public std::enable_shared_from_this<XPCAdmissions> {
public:
    static std::shared_ptr<XPCAdmissions> create(size_t connectionLimit, size_t connectionsPerPeerLimit);

    // A token holding one place for a connection of `peer` (0: unknown); an empty token, with the
    // reason, when the limit in all or the peer's is reached.
    Subscription admit(pid_t peer, std::string* refusal);
    size_t openCount();

private:
    XPCAdmissions(size_t connectionLimit, size_t connectionsPerPeerLimit);
    void release(pid_t peer);

    const size_t m_connectionLimit;
    const size_t m_connectionsPerPeerLimit;
    std::mutex m_mutex;
    size_t m_open = 0;
    std::map<pid_t, size_t> m_openPerPeer;
};

} // namespace platform
