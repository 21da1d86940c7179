#pragma once

#include "platform/xpc/XPCListenerDelegate.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <sys/types.h>

namespace platform {

class DispatchQueue;
class XPCAdmissions;

// Serves a Mach service name: listens on its socket (see XPCServiceDirectory) and hands every
// new connection, with the peer's credentials, to the delegate.
//
//   auto listener = XPCListener::create("org.example.Service");
//   if (!listener->claim()) ...  // another process serves the name: give up
//   ...
//   listener->setDelegate(serviceDelegate);
//   listener->listen();          // clients that connect now wait in the socket's backlog
//   listener->resume();          // from here on they are answered
//
// One listener per name and runtime folder: claim() takes an exclusive lock beside the socket
// (<socket>.lock) and holds it until the listener is invalidated, so a second listener of the
// name, in this process or another, fails (after waiting a second for a holder that is going
// away); under the lock a socket left behind by a listener that is gone is replaced. A resumed listener accepts on a thread of its own, asks the
// delegate on its serial queue (no delegate: every connection is refused) and lives until
// invalidate(), which removes its socket; connections it accepted go on. Any thread. The
// delegate is held weakly.
//
// Limits, far above what a service's real clients open (a few processes with a connection or two
// each), so that no client can lock the others out: at most connectionLimit connections are open at
// once, at most connectionsPerPeerLimit of them from one process; a connection past either is
// closed at once, before the delegate hears of it. When the process runs out of descriptors (it
// could not open those of one more connection) the listener leaves clients waiting in the backlog
// and looks again after descriptorBackoff instead of retrying at once. Each kind of refusal
// is logged once, with its reason, until a connection is accepted again. Each connection's own
// limits (buffers, frame deadline) are XPCChannel's.
class XPCListener : public std::enable_shared_from_this<XPCListener> {
public:
    static constexpr size_t connectionLimit = 128;
    static constexpr size_t connectionsPerPeerLimit = 16;
    static constexpr std::chrono::milliseconds descriptorBackoff { 250 };

    static std::shared_ptr<XPCListener> create(std::string machServiceName);
    ~XPCListener();
    XPCListener(const XPCListener&) = delete;
    XPCListener& operator=(const XPCListener&) = delete;

    const std::string& serviceName() const { return m_serviceName; }
    void setDelegate(std::weak_ptr<XPCListenerDelegate> delegate);

    // Takes the name's lock; false, with a log line, when another listener holds it or it cannot
    // be taken. Later calls answer whether the listener holds the name.
    bool claim();
    // Claims the name unless claimed, then binds and listens without accepting; false, with a log
    // line, when the name cannot be served. Later calls answer whether the listener listens.
    bool listen();
    // Starts accepting (listening first unless it listens); false, with a log line, when the name
    // cannot be served. Later calls answer whether the listener is serving.
    bool resume();
    void invalidate();

private:
    explicit XPCListener(std::string serviceName);
    // claim() or listen(), with its log line.
    bool prepare(bool andListen);
    bool claimLocked(std::string* failureReason);
    bool listenLocked(std::string* failureReason);
    bool bindLocked(const std::string& path, std::string* failureReason);
    void releaseLocked();
    void run();
    void accept();
    void offer(int fd);
    // Logs a refusal of this kind (the reason itself, for the limits) unless it is already logged;
    // on the listener's thread.
    void refuse(const std::string& kind, const std::string& reason);

    const std::string m_serviceName;
    const std::shared_ptr<DispatchQueue> m_queue;
    const std::shared_ptr<XPCAdmissions> m_admissions;
    // Kinds of refusal logged since a connection was last accepted; the listener's thread only.
    std::set<std::string> m_refusing;
    bool m_outOfDescriptors = false;
    std::mutex m_mutex;
    std::weak_ptr<XPCListenerDelegate> m_delegate;
    std::string m_path;
    int m_socket = -1;
    int m_wake = -1;
    int m_lock = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_resumed = false;
    bool m_invalidated = false;
};

} // namespace platform
