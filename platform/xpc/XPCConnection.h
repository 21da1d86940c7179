#pragma once

#include "platform/base/ThreadSafety.h"
#include "platform/xpc/XPCChannel.h"
#include "platform/xpc/XPCExportedObject.h"
#include "platform/xpc/XPCInterface.h"
#include "platform/xpc/XPCMessage.h"
#include "platform/xpc/XPCPendingReplies.h"
#include "platform/xpc/XPCPeerCredentials.h"
#include "platform/xpc/XPCRemoteProxy.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

class DispatchQueue;

// A connection to a Mach service (the client side, made here) or from a client (the accepting
// side, handed to the listener's delegate). Messages of the exported interface go to the exported
// object; messages of the remote object interface go to the peer through proxies.
//
//   auto connection = XPCConnection::create("org.example.Service");
//   connection->setRemoteObjectInterface(serviceInterface);
//   connection->setInterruptionHandler([] { ... });
//   connection->resume();
//   connection->remoteObjectProxyWithErrorHandler(onError).send("ping", {});
//
// Set the interfaces, the exported object and the handlers before resume(). Messages sent before
// resume() wait for it. A client connection that fails to reach its service is invalidated; one
// whose peer goes away after accepting it is interrupted (sends then fail; make a new connection
// to reach a new peer); the accepting side's connections are invalidated when the peer goes. A
// frame over the size limit, bad frames, unknown selectors and arguments of classes not allowed
// invalidate the connection with a log line. The handlers run once each, on the connection's
// serial queue, which also delivers the peer's messages one at a time and the asynchronous
// replies; after invalidation the connection drops its handlers and exported object.
//
// Releasing the last reference closes the socket without running the handlers; replies still
// outstanding get the invalidation error. Every member may be called from any thread.
class XPCConnection : public std::enable_shared_from_this<XPCConnection> {
public:
    using Handler = std::function<void()>;

    // Messages delivered but not yet handled, beyond which the connection stops reading.
    static constexpr size_t deliveryLimit = 256;
    static constexpr std::chrono::seconds synchronousReplyTimeout { 30 };

    static std::shared_ptr<XPCConnection> create(std::string machServiceName);
    ~XPCConnection();
    XPCConnection(const XPCConnection&) = delete;
    XPCConnection& operator=(const XPCConnection&) = delete;

    const std::string& serviceName() const { return m_serviceName; }

    void setExportedInterface(XPCInterface interface);
    std::shared_ptr<const XPCInterface> exportedInterface() const;
    void setExportedObject(std::shared_ptr<XPCExportedObject> object);
    std::shared_ptr<XPCExportedObject> exportedObject() const;
    void setRemoteObjectInterface(XPCInterface interface);
    std::shared_ptr<const XPCInterface> remoteObjectInterface() const;
    void setInterruptionHandler(Handler handler);
    void setInvalidationHandler(Handler handler);

    XPCRemoteProxy remoteObjectProxy();
    XPCRemoteProxy remoteObjectProxyWithErrorHandler(XPCRemoteProxy::ErrorHandler handler);
    XPCRemoteProxy synchronousRemoteObjectProxyWithErrorHandler(XPCRemoteProxy::ErrorHandler handler);

    // Connects (client side) or starts serving the accepted socket; later calls do nothing.
    void resume();
    // Closes the connection: outstanding replies fail, the invalidation handler runs. Idempotent.
    void invalidate();

    // The connection whose message the calling thread is delivering to an exported object.
    static std::shared_ptr<XPCConnection> current();

    // The peer's credentials: read when the connection was accepted, or when it connected.
    std::optional<XPCPeerCredentials> peerCredentials() const;
    pid_t processIdentifier() const;
    std::string description() const;

private:
    friend class XPCListener;
    friend class XPCRemoteProxy;
    friend class XPCReplyBlock;

    enum class State { suspended, resumed, interrupted, invalidated };

    using SyncSlot = XPCPendingReplies::SyncSlot;
    using Pending = XPCPendingReplies::Pending;
    // What ending the connection leaves to do once the lock is released.
    struct Teardown {
        XPCPendingReplies::Entries pending;
        Handler handler;
    };
    class ChannelClient;

    XPCConnection(std::string serviceName, int acceptedSocket, std::optional<XPCPeerCredentials>, Subscription admission = {});
    // `admission` holds the listener's place for the connection until its socket is closed.
    static std::shared_ptr<XPCConnection> createAccepted(std::string serviceName, int fd, std::optional<XPCPeerCredentials>, Subscription admission);

    void send(const std::string& selector, std::vector<ArchiveObject> arguments, XPCRemoteProxy::ReplyHandler,
        const XPCRemoteProxy::ErrorHandler&, bool synchronous);
    void send(const XPCMessage&, const XPCRemoteProxy::ErrorHandler&, bool synchronous);
    std::shared_ptr<const XPCInterface> remoteInterfaceMatching(const std::string& selector, size_t argumentCount, bool withReply) const;
    void failEncoding(const std::string& selector, const std::string& reason, const XPCRemoteProxy::ErrorHandler&, bool synchronous);
    void waitForReply(SyncSlot&, uint64_t sequence, const XPCRemoteProxy::ReplyHandler&, const XPCRemoteProxy::ErrorHandler&);
    void failSend(const XPCRemoteProxy::ErrorHandler&, const Error&, bool synchronous);
    // Records `pending` and sends the frame, or holds it until resume(); the state's error (and
    // nothing sent) when interrupted or invalidated.
    std::optional<Error> queue(std::span<const uint8_t> frame, std::optional<std::pair<uint64_t, Pending>> pending);
    bool transmitLocked(std::span<const uint8_t> frame) PLATFORM_REQUIRES(m_mutex);
    void sendReply(uint64_t sequence, const std::string& selector, std::vector<ArchiveObject> arguments);
    void sendNoReply(uint64_t sequence);
    bool connectLocked(std::string* failureReason) PLATFORM_REQUIRES(m_mutex);

    void channelDidReceiveFrame(XPCFrame frame);
    void channelDidClose(XPCChannel::Closure, const std::string& reason);
    void receiveMessage(XPCFrame frame);
    void receiveReply(XPCFrame frame);
    // The arguments of a message (or of the reply to it) decoded with the interface's classes, or
    // none with the refusal in `failureReason`.
    // The arguments of a frame that decode() read.
    static std::optional<std::vector<ArchiveObject>> decodeArguments(const XPCInterface&, const std::string& selector, bool ofReply,
        const XPCFrame&, std::string* failureReason);
    void invalidateForReason(const std::string& reason);
    // Enters `state` (interrupted or invalidated): drops the channel and takes the outstanding
    // replies and the handler to run; invalidation also drops the handlers and exported object.
    Teardown tearDownLocked(State) PLATFORM_REQUIRES(m_mutex);
    void finishTeardown(Teardown, State);
    Error stateError(State) const;

    const std::string m_serviceName;
    const bool m_isAccepted;
    const std::shared_ptr<DispatchQueue> m_queue;
    const std::shared_ptr<ChannelClient> m_channelClient;
    std::atomic<uint64_t> m_lastSequence { 0 };

    mutable Mutex m_mutex;
    std::condition_variable m_deliveryRoom;
    size_t m_deliveries PLATFORM_GUARDED_BY(m_mutex) = 0;
    State m_state PLATFORM_GUARDED_BY(m_mutex) = State::suspended;
    bool m_peerAccepted PLATFORM_GUARDED_BY(m_mutex) = false;
    int m_acceptedSocket PLATFORM_GUARDED_BY(m_mutex);
    Subscription m_admission PLATFORM_GUARDED_BY(m_mutex);
    std::optional<XPCPeerCredentials> m_peer PLATFORM_GUARDED_BY(m_mutex);
    std::shared_ptr<XPCChannel> m_channel PLATFORM_GUARDED_BY(m_mutex);
    std::vector<std::vector<uint8_t>> m_unsent PLATFORM_GUARDED_BY(m_mutex);
    XPCPendingReplies m_pending PLATFORM_GUARDED_BY(m_mutex);
    std::shared_ptr<const XPCInterface> m_exportedInterface PLATFORM_GUARDED_BY(m_mutex);
    std::shared_ptr<const XPCInterface> m_remoteInterface PLATFORM_GUARDED_BY(m_mutex);
    std::shared_ptr<XPCExportedObject> m_exportedObject PLATFORM_GUARDED_BY(m_mutex);
    Handler m_interruptionHandler PLATFORM_GUARDED_BY(m_mutex);
    Handler m_invalidationHandler PLATFORM_GUARDED_BY(m_mutex);
};

} // namespace platform
