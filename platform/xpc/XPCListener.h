#pragma once

#include "platform/xpc/XPCListenerDelegate.h"

#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>

namespace platform {

class DispatchQueue;

// Serves a Mach service name: listens on its socket (see XPCServiceDirectory) and hands every
// new connection, with the peer's credentials, to the delegate.
//
//   auto listener = XPCListener::create("org.example.Service");
//   listener->setDelegate(serviceDelegate);
//   if (!listener->resume()) ... // the name cannot be served
//
// A socket left behind by a listener that is gone is replaced; a live listener of the same name
// is not. A resumed listener accepts on a thread of its own, asks the delegate on its serial
// queue (no delegate: every connection is refused) and lives until invalidate(), which removes
// its socket; connections it accepted go on. Any thread. The delegate is held weakly.
class XPCListener : public std::enable_shared_from_this<XPCListener> {
public:
    static std::shared_ptr<XPCListener> create(std::string machServiceName);
    ~XPCListener();
    XPCListener(const XPCListener&) = delete;
    XPCListener& operator=(const XPCListener&) = delete;

    const std::string& serviceName() const { return m_serviceName; }
    void setDelegate(std::weak_ptr<XPCListenerDelegate> delegate);

    // Starts serving; false, with a log line, when the name cannot be served. Later calls answer
    // whether the listener is serving.
    bool resume();
    void invalidate();

private:
    explicit XPCListener(std::string serviceName);
    bool bindLocked(std::string* failureReason);
    void run();
    void accept();
    void offer(int fd);

    const std::string m_serviceName;
    const std::shared_ptr<DispatchQueue> m_queue;
    std::mutex m_mutex;
    std::weak_ptr<XPCListenerDelegate> m_delegate;
    std::string m_path;
    int m_socket = -1;
    int m_wake = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_resumed = false;
    bool m_invalidated = false;
};

} // namespace platform
