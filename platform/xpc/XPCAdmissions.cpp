/*
 * Limits open connections in total and per process. admit() counts a connection under both limits
 * and returns a token whose end calls release(), which undoes both counts.
 */
#include "platform/xpc/XPCAdmissions.h"

namespace platform {

std::shared_ptr<XPCAdmissions> XPCAdmissions::create(size_t connectionLimit, size_t connectionsPerPeerLimit)
{
    return std::shared_ptr<XPCAdmissions>(new XPCAdmissions(connectionLimit, connectionsPerPeerLimit));
}

XPCAdmissions::XPCAdmissions(size_t connectionLimit, size_t connectionsPerPeerLimit)
    : m_connectionLimit(connectionLimit)
    , m_connectionsPerPeerLimit(connectionsPerPeerLimit)
{
}

Subscription XPCAdmissions::admit(pid_t peer, std::string* refusal)
{
    // Checking and counting under one lock keeps two threads from both taking the last place. A
    // refusal returns an empty token and writes its reason, so `refusal` must not be null.
    std::lock_guard lock(m_mutex);
    if (m_open >= m_connectionLimit) {
        *refusal = std::to_string(m_connectionLimit) + " connections are open, the most there may be";
        return {};
    }
    size_t& ofPeer = m_openPerPeer[peer];
    if (ofPeer >= m_connectionsPerPeerLimit) {
        *refusal = "process " + std::to_string(peer) + " has " + std::to_string(m_connectionsPerPeerLimit) + " connections open, the most one process may have";
        return {};
    }
    ++ofPeer;
    ++m_open;
    // The token shares ownership of this object, so release() still has its counters after other
    // owners let go.
    return Subscription([self = shared_from_this(), peer] { self->release(peer); });
}

size_t XPCAdmissions::openCount()
{
    std::lock_guard lock(m_mutex);
    return m_open;
}

void XPCAdmissions::release(pid_t peer)
{
    std::lock_guard lock(m_mutex);
    --m_open;
    if (auto found = m_openPerPeer.find(peer); found != m_openPerPeer.end() && --found->second == 0)
        m_openPerPeer.erase(found);
}

} // namespace platform
