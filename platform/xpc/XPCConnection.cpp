/*
 * Carries messages and replies between local callers, the exported object and the peer over one
 * XPCChannel. An outgoing message is checked against the remote interface, encoded, entered in
 * m_pending if it wants a reply, and then transmitted, or held in m_unsent until resume().
 * Incoming frames are checked and decoded on the channel's thread; messages then go to m_queue,
 * where the exported object handles them. m_mutex guards the state, the channel and the pending
 * replies. An ending is decided under it by tearDownLocked(), and finishTeardown() tells those
 * concerned once it is released.
 */
#include "platform/xpc/XPCConnection.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/xpc/XPCError.h"
#include "platform/xpc/XPCLog.h"
#include "platform/xpc/XPCServiceDirectory.h"

#include <cstdio>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// The connection whose message this thread is handling. A plain pointer is enough, because the
// block that sets it in receiveMessage() holds the connection until it is set back.
thread_local XPCConnection* currentConnection = nullptr;

}

// Stands between the channel and the connection with a weak pointer, so that the channel's thread
// does not keep the connection alive. Each call holds the connection for its own length; once the
// connection is gone, frames and endings are dropped.
class XPCConnection::ChannelClient final : public XPCChannel::Client {
public:
    std::weak_ptr<XPCConnection> connection;

    void channelDidReceiveFrame(XPCFrame frame) override
    {
        if (auto owner = connection.lock())
            owner->channelDidReceiveFrame(std::move(frame));
    }
    void channelDidClose(XPCChannel::Closure closure, const std::string& reason) override
    {
        if (auto owner = connection.lock())
            owner->channelDidClose(closure, reason);
    }
};

std::shared_ptr<XPCConnection> XPCConnection::create(std::string machServiceName)
{
    // No accepted socket (-1) makes this the connecting side, which looks up and connects its
    // socket in resume().
    std::shared_ptr<XPCConnection> connection(new XPCConnection(std::move(machServiceName), -1, std::nullopt));
    // Can be set only now, as no shared_ptr to the connection exists while its constructor runs.
    // The channel is started by resume(), so no callback comes before this.
    connection->m_channelClient->connection = connection;
    return connection;
}

std::shared_ptr<XPCConnection> XPCConnection::createAccepted(std::string serviceName, int fd, std::optional<XPCPeerCredentials> peer, Subscription admission)
{
    // `fd` must not be negative, or the connection would take itself for the connecting side.
    std::shared_ptr<XPCConnection> connection(new XPCConnection(std::move(serviceName), fd, std::move(peer), std::move(admission)));
    connection->m_channelClient->connection = connection;
    return connection;
}

XPCConnection::XPCConnection(std::string serviceName, int acceptedSocket, std::optional<XPCPeerCredentials> peer, Subscription admission)
    : m_serviceName(std::move(serviceName))
    , m_isAccepted(acceptedSocket >= 0)
    , m_queue(DispatchQueue::create("platform.xpc.connection." + m_serviceName))
    , m_channelClient(std::make_shared<ChannelClient>())
    , m_acceptedSocket(acceptedSocket)
    , m_admission(std::move(admission))
    , m_peer(std::move(peer))
{
}

XPCConnection::~XPCConnection()
{
    // Dropping m_channel would not end it, because its thread holds a reference of its own.
    if (m_channel)
        m_channel->close();
    // Still held only if the connection was accepted but neither resumed nor invalidated.
    if (m_acceptedSocket >= 0)
        ::close(m_acceptedSocket);
    // Callers still waiting for a reply get the error for an invalidated connection. Neither
    // handler is run from here.
    XPCPendingReplies::failAll(m_pending.takeAll(), stateError(State::invalidated), *m_queue);
}

void XPCConnection::setExportedInterface(XPCInterface interface)
{
    MutexLocker lock(m_mutex);
    // A new object replaces the old one instead of changing it, so a call that already holds the
    // old interface finishes with it.
    m_exportedInterface = std::make_shared<const XPCInterface>(std::move(interface));
}

std::shared_ptr<const XPCInterface> XPCConnection::exportedInterface() const
{
    MutexLocker lock(m_mutex);
    return m_exportedInterface;
}

void XPCConnection::setExportedObject(std::shared_ptr<XPCExportedObject> object)
{
    MutexLocker lock(m_mutex);
    // tearDownLocked() lets go of the object and the handlers at invalidation; one set later would
    // be held for nothing until the connection dies. The handler setters below keep the same rule.
    if (m_state != State::invalidated)
        m_exportedObject = std::move(object);
}

std::shared_ptr<XPCExportedObject> XPCConnection::exportedObject() const
{
    MutexLocker lock(m_mutex);
    return m_exportedObject;
}

void XPCConnection::setRemoteObjectInterface(XPCInterface interface)
{
    MutexLocker lock(m_mutex);
    m_remoteInterface = std::make_shared<const XPCInterface>(std::move(interface));
}

std::shared_ptr<const XPCInterface> XPCConnection::remoteObjectInterface() const
{
    MutexLocker lock(m_mutex);
    return m_remoteInterface;
}

void XPCConnection::setInterruptionHandler(Handler handler)
{
    MutexLocker lock(m_mutex);
    if (m_state != State::invalidated)
        m_interruptionHandler = std::move(handler);
}

void XPCConnection::setInvalidationHandler(Handler handler)
{
    MutexLocker lock(m_mutex);
    if (m_state != State::invalidated)
        m_invalidationHandler = std::move(handler);
}

XPCRemoteProxy XPCConnection::remoteObjectProxy()
{
    return XPCRemoteProxy(shared_from_this(), {}, false);
}

XPCRemoteProxy XPCConnection::remoteObjectProxyWithErrorHandler(XPCRemoteProxy::ErrorHandler handler)
{
    return XPCRemoteProxy(shared_from_this(), std::move(handler), false);
}

XPCRemoteProxy XPCConnection::synchronousRemoteObjectProxyWithErrorHandler(XPCRemoteProxy::ErrorHandler handler)
{
    return XPCRemoteProxy(shared_from_this(), std::move(handler), true);
}

void XPCConnection::resume()
{
    std::string reason;
    {
        MutexLocker lock(m_mutex);
        // Only the first successful call connects. An interrupted connection does not come back
        // this way either.
        if (m_state != State::suspended)
            return;
        // The lock is held from connecting until the held frames are out, so an ending noticed by
        // the new thread waits in channelDidClose() and finds the state resumed, and no later
        // message overtakes the held ones.
        if (connectLocked(&reason)) {
            m_state = State::resumed;
            std::vector<std::vector<uint8_t>> unsent = std::move(m_unsent);
            for (const auto& frame : unsent)
                transmitLocked(frame);
            return;
        }
    }
    // Called with the lock released, since both the description and invalidate() take it.
    invalidateForReason(reason);
}

bool XPCConnection::connectLocked(std::string* failureReason)
{
    int fd = m_acceptedSocket;
    // Given up at once because start() takes over the socket whether it succeeds or not;
    // invalidate() and the destructor must not close it again.
    m_acceptedSocket = -1;
    if (!m_isAccepted) {
        std::optional<std::string> path = XPCServiceDirectory::socketPath(m_serviceName, failureReason);
        fd = path ? XPCChannel::connectSocket(*path, failureReason) : -1;
        if (fd < 0)
            return false;
        // Known only from here on for the connecting side; an accepted connection was given its
        // peer when it was made.
        m_peer = XPCPeerCredentials::ofSocket(fd);
    }
    m_channel = XPCChannel::start(fd, m_channelClient, std::move(m_admission));
    if (!m_channel) {
        *failureReason = "cannot start the connection's thread";
        return false;
    }
    // The first frame on the wire, sent before any held message. It lets the other side tell a
    // connection that was taken up from one that was turned away.
    if (m_isAccepted) {
        XPCFrame accepted;
        accepted.kind = XPCFrame::Kind::accepted;
        transmitLocked(*accepted.encode());
    }
    return true;
}

void XPCConnection::invalidate()
{
    Teardown teardown;
    {
        MutexLocker lock(m_mutex);
        // Makes a second call harmless and lets the invalidation handler run once. An interrupted
        // connection passes and can still be invalidated.
        if (m_state == State::invalidated)
            return;
        // Must come before tearDownLocked(), which drops m_channel.
        if (m_channel)
            m_channel->close();
        if (m_acceptedSocket >= 0)
            ::close(m_acceptedSocket);
        m_acceptedSocket = -1;
        // Frees the place of a connection that was never resumed; after resume() the channel's
        // thread holds it.
        m_admission.reset();
        m_unsent.clear();
        teardown = tearDownLocked(State::invalidated);
    }
    finishTeardown(std::move(teardown), State::invalidated);
}

XPCConnection::Teardown XPCConnection::tearDownLocked(State state)
{
    m_state = state;
    m_channel.reset();
    // Taking all of them under the lock means each pending reply is finished by one party: this
    // teardown, a reply that arrived, or a caller that timed out.
    Teardown teardown { m_pending.takeAll(), nullptr };
    if (state == State::interrupted) {
        // Copied and left in place, while the invalidation handler below is moved out because
        // invalidation is final. Dropping the handlers and the object also frees whatever they
        // hold, which may be this connection itself.
        teardown.handler = m_interruptionHandler;
    } else {
        teardown.handler = std::exchange(m_invalidationHandler, nullptr);
        m_interruptionHandler = nullptr;
        m_exportedObject.reset();
    }
    return teardown;
}

void XPCConnection::finishTeardown(Teardown teardown, State state)
{
    // A receiveMessage() waiting for room must wake to see that the connection is invalidated.
    m_deliveryRoom.notify_all();
    // Both callers have released m_mutex by now, so code run for the pending replies may use the
    // connection. The handler is queued after these are failed.
    XPCPendingReplies::failAll(std::move(teardown.pending), stateError(state), *m_queue);
    if (teardown.handler)
        m_queue->async(std::move(teardown.handler));
}

void XPCConnection::invalidateForReason(const std::string& reason)
{
    xpcLog().error("invalidating connection %@: %@", description(), reason);
    invalidate();
}

std::shared_ptr<XPCConnection> XPCConnection::current()
{
    // Empty outside a handleMessage() call on this thread.
    return currentConnection ? currentConnection->shared_from_this() : nullptr;
}

std::optional<XPCPeerCredentials> XPCConnection::peerCredentials() const
{
    MutexLocker lock(m_mutex);
    return m_peer;
}

pid_t XPCConnection::processIdentifier() const
{
    // Takes m_mutex, and description() comes through here, so log lines that name the connection
    // are written with the lock released.
    auto peer = peerCredentials();
    return peer ? peer->processIdentifier : 0;
}

std::string XPCConnection::description() const
{
    char text[256];
    // snprintf cuts a long service name so that the text stays within 255 characters.
    std::snprintf(text, sizeof text, "<XPCConnection %p: %s, pid %d>", static_cast<const void*>(this), m_serviceName.c_str(), int(processIdentifier()));
    return text;
}

Error XPCConnection::stateError(State state) const
{
    if (state == State::interrupted)
        return XPCError::make(XPCError::interrupted, "The connection to service named " + m_serviceName + " was interrupted.");
    return XPCError::make(XPCError::invalid, "The connection to service named " + m_serviceName + " was invalidated.");
}

// Sending.

void XPCConnection::send(const std::string& selector, std::vector<ArchiveObject> arguments, XPCRemoteProxy::ReplyHandler reply,
    const XPCRemoteProxy::ErrorHandler& errorHandler, bool synchronous)
{
    std::shared_ptr<const XPCInterface> interface = remoteInterfaceMatching(selector, arguments.size(), bool(reply));
    if (!interface)
        return failSend(errorHandler, XPCError::make(XPCError::replyInvalid, selector + " does not match the remote interface"), synchronous);
    // Sequence 0 says that no reply is wanted, so numbering starts at 1. It is settled here
    // because `reply` is moved from below. A message that then fails to encode leaves a gap, which
    // does no harm.
    const uint64_t sequence = reply ? ++m_lastSequence : 0;
    std::string reason;
    std::optional<std::vector<uint8_t>> bytes = XPCFrame::encodeArchiving(XPCFrame::Kind::message, selector, sequence, arguments, &reason);
    if (!bytes)
        return failEncoding(selector, reason, errorHandler, synchronous);

    // Only a synchronous call that wants a reply waits; a synchronous one without a reply returns
    // as soon as its frame is queued. The handler is kept out of the slot so that waitForReply()
    // can call it on the caller's own thread.
    auto slot = synchronous && reply ? std::make_shared<SyncSlot>() : nullptr;
    XPCRemoteProxy::ReplyHandler synchronousReply = slot ? std::move(reply) : nullptr;
    std::optional<std::pair<uint64_t, Pending>> pending;
    // The interface is stored with the call, so the reply is checked against what was in force at
    // sending, even if another is set meanwhile.
    if (sequence)
        pending.emplace(sequence, Pending { selector, interface, std::move(reply), errorHandler, slot });
    if (std::optional<Error> error = queue(*bytes, std::move(pending)))
        return failSend(errorHandler, *error, synchronous);
    if (slot)
        waitForReply(*slot, sequence, synchronousReply, errorHandler);
}

void XPCConnection::send(const XPCMessage& message, const XPCRemoteProxy::ErrorHandler& errorHandler, bool synchronous)
{
    if (!remoteInterfaceMatching(message.selector(), message.argumentCount(), false))
        return failSend(errorHandler, XPCError::make(XPCError::replyInvalid, message.selector() + " does not match the remote interface"), synchronous);
    // The message was encoded before it came here; a missing frame means that this failed, and the
    // message carries the reason.
    if (!message.frame())
        return failEncoding(message.selector(), message.failureReason(), errorHandler, synchronous);
    if (std::optional<Error> error = queue(*message.frame(), std::nullopt))
        failSend(errorHandler, *error, synchronous);
}

std::shared_ptr<const XPCInterface> XPCConnection::remoteInterfaceMatching(const std::string& selector, size_t argumentCount, bool withReply) const
{
    std::shared_ptr<const XPCInterface> interface = remoteObjectInterface();
    const XPCInterface::Method* method = interface ? interface->method(selector) : nullptr;
    // Having a reply handler must agree with the method too: for a method with two arguments and a
    // reply, two arguments without a handler are refused.
    if (method && argumentCount == method->argumentCount && withReply == method->replyArgumentCount.has_value())
        return interface;
    xpcLog().fault("%@ does not match the remote interface of %@", selector, description());
    return nullptr;
}

void XPCConnection::failEncoding(const std::string& selector, const std::string& reason, const XPCRemoteProxy::ErrorHandler& errorHandler, bool synchronous)
{
    xpcLog().error("cannot send %@ on %@: %@", selector, description(), reason);
    failSend(errorHandler, XPCError::make(XPCError::replyInvalid, "The message " + selector + " cannot be sent: " + reason), synchronous);
}

std::optional<Error> XPCConnection::queue(std::span<const uint8_t> frame, std::optional<std::pair<uint64_t, Pending>> pending)
{
    MutexLocker lock(m_mutex);
    // An ended connection takes nothing more, and the caller gets the error of the state it ended
    // in.
    if (m_state == State::interrupted || m_state == State::invalidated)
        return stateError(m_state);
    // Entered before the frame is sent and under the same lock, so that even an immediate reply
    // finds it in receiveReply().
    if (pending)
        m_pending.add(pending->first, std::move(pending->second));
    if (m_state == State::suspended)
        m_unsent.emplace_back(frame.begin(), frame.end());
    else
        transmitLocked(frame);
    return std::nullopt;
}

void XPCConnection::waitForReply(SyncSlot& slot, uint64_t sequence, const XPCRemoteProxy::ReplyHandler& reply, const XPCRemoteProxy::ErrorHandler& errorHandler)
{
    std::unique_lock wait(slot.mutex);
    // The predicate is tested before waiting, so a reply that came before this line is not missed.
    if (!slot.condition.wait_for(wait, synchronousReplyTimeout, [&] { return slot.done; })) {
        // The slot's lock is released before m_mutex is taken, so the two are never held together
        // here.
        wait.unlock();
        bool timedOut = false;
        {
            MutexLocker lock(m_mutex);
            // Whoever takes the entry decides the outcome. If it is still there, the call has
            // timed out and a later reply will find nothing; if not, a reply or a teardown is
            // already finishing it.
            timedOut = m_pending.take(sequence).has_value();
        }
        wait.lock();
        if (timedOut) {
            xpcLog().error("no reply on %@ within %d seconds", description(), int(synchronousReplyTimeout.count()));
            slot.done = true;
            slot.error = XPCError::make(XPCError::replyInvalid, "No reply arrived in time.");
        }
        // Returns at once after a timeout; otherwise it waits for the party that took the entry to
        // fill the slot.
        slot.condition.wait(wait, [&] { return slot.done; });
    }
    // Released first, so that the caller's handlers run with no lock held.
    wait.unlock();
    if (slot.error) {
        if (errorHandler)
            errorHandler(*slot.error);
    } else {
        reply(std::move(slot.arguments));
    }
}

void XPCConnection::failSend(const XPCRemoteProxy::ErrorHandler& errorHandler, const Error& error, bool synchronous)
{
    if (!errorHandler)
        return;
    // A synchronous caller hears of the failure before its call returns; others hear of it on the
    // connection's queue, not from within their own call.
    if (synchronous)
        errorHandler(error);
    else
        m_queue->async([errorHandler, error] { errorHandler(error); });
}

bool XPCConnection::transmitLocked(std::span<const uint8_t> frame)
{
    // False without a channel, that is before resume() and after the connection has ended.
    return m_channel && m_channel->send(frame);
}

void XPCConnection::sendReply(uint64_t sequence, const std::string& selector, std::vector<ArchiveObject> arguments)
{
    std::shared_ptr<const XPCInterface> interface = exportedInterface();
    const XPCInterface::Method* method = interface ? interface->method(selector) : nullptr;
    // A method without a reply counts as one with zero reply arguments, so only an empty list
    // passes for it.
    if (!method || arguments.size() != method->replyArgumentCount.value_or(0)) {
        xpcLog().fault("the reply to %@ does not match the exported interface of %@", selector, description());
        // The peer is told that no answer will come, so its caller does not have to wait for a
        // timeout or for the connection to end.
        return sendNoReply(sequence);
    }
    std::string reason;
    std::optional<std::vector<uint8_t>> bytes = XPCFrame::encodeArchiving(XPCFrame::Kind::reply, {}, sequence, arguments, &reason);
    if (!bytes) {
        xpcLog().error("cannot send the reply to %@ on %@: %@", selector, description(), reason);
        return sendNoReply(sequence);
    }
    // Taken only now, because exportedInterface() and description() above take the same lock.
    MutexLocker lock(m_mutex);
    transmitLocked(*bytes);
}

void XPCConnection::sendNoReply(uint64_t sequence)
{
    XPCFrame frame;
    // The receiving side turns this into a replyInvalid error in receiveReply().
    frame.kind = XPCFrame::Kind::noReply;
    frame.sequence = sequence;
    MutexLocker lock(m_mutex);
    transmitLocked(*frame.encode());
}

// Receiving, on the channel's thread.

void XPCConnection::channelDidReceiveFrame(XPCFrame frame)
{
    switch (frame.kind) {
    case XPCFrame::Kind::accepted: {
        MutexLocker lock(m_mutex);
        // Kept for channelDidClose(), which treats a lost peer as an interruption only after this.
        m_peerAccepted = true;
        return;
    }
    case XPCFrame::Kind::message:
        return receiveMessage(std::move(frame));
    case XPCFrame::Kind::reply:
    case XPCFrame::Kind::noReply:
        return receiveReply(std::move(frame));
    }
}

void XPCConnection::receiveMessage(XPCFrame frame)
{
    std::shared_ptr<const XPCInterface> interface = exportedInterface();
    const XPCInterface::Method* method = interface ? interface->method(frame.selector) : nullptr;
    // A message that breaks the interface ends the whole connection, not just that message.
    if (!method)
        return invalidateForReason("received the unknown selector \"" + frame.selector + "\"");
    // The sequence must agree with the method: for a method with a reply, sequence 0 is refused,
    // and so is any other sequence for a method without one.
    if (frame.argumentCount() != method->argumentCount || (frame.sequence != 0) != method->replyArgumentCount.has_value())
        return invalidateForReason("received " + frame.selector + " with arguments that do not match its interface");
    std::string refusal;
    std::optional<std::vector<ArchiveObject>> arguments = decodeArguments(*interface, frame.selector, false, frame, &refusal);
    if (!arguments)
        return invalidateForReason(refusal);
    XPCReplyBlock reply;
    if (frame.sequence)
        reply = XPCReplyBlock::make(weak_from_this(), frame.sequence, frame.selector);
    {
        MutexLocker lock(m_mutex);
        // Waiting here stops the channel's thread, so nothing more is read from the socket and a
        // peer that sends faster than its messages are handled is held up. Without this the queue
        // could grow with all that the peer sends.
        while (m_deliveries >= deliveryLimit && m_state != State::invalidated)
            lock.wait(m_deliveryRoom);
        // The wait may have ended because of invalidation; the message is then dropped and not
        // counted.
        if (m_state == State::invalidated)
            return;
        ++m_deliveries;
    }
    // The block holds the connection, so it lives until the message is handled even if its owner
    // lets go of it.
    m_queue->async([self = shared_from_this(), selector = std::move(frame.selector), arguments = std::move(*arguments), reply = std::move(reply)]() mutable {
        // Looked up when the message's turn comes, not when it arrived: an object set in between
        // is used, and one dropped by invalidation gets nothing.
        if (auto object = self->exportedObject()) {
            // Put back afterwards, so that current() is right again for an outer message if this
            // block runs inside its handling.
            XPCConnection* outer = currentConnection;
            currentConnection = self.get();
            object->handleMessage(selector, std::move(arguments), std::move(reply));
            currentConnection = outer;
        } else {
            xpcLog().debug("dropped %@ on %@: nothing is exported", selector, self->description());
        }
        {
            // Counted down under the lock that receiveMessage() holds while it checks, so the wake
            // below cannot fall between its check and its wait.
            MutexLocker lock(self->m_mutex);
            --self->m_deliveries;
        }
        self->m_deliveryRoom.notify_all();
    });
}

void XPCConnection::receiveReply(XPCFrame frame)
{
    std::optional<Pending> pending;
    {
        MutexLocker lock(m_mutex);
        pending = m_pending.take(frame.sequence);
    }
    // Not an offence by the peer: a synchronous call that timed out has removed its entry, and its
    // reply may still arrive.
    if (!pending) {
        xpcLog().debug("dropped a reply to no outstanding message on %@", description());
        return;
    }
    if (frame.kind == XPCFrame::Kind::noReply) {
        // Copied first, because the entry is moved in the same call that builds the error text.
        std::string selector = pending->selector;
        return XPCPendingReplies::complete(std::move(*pending), std::nullopt,
            XPCError::make(XPCError::replyInvalid, "The peer did not answer " + selector + "."), *m_queue);
    }
    // Not null: send() found the selector in this same interface, which the entry has kept since.
    const XPCInterface::Method* method = pending->interface->method(pending->selector);
    std::string reason;
    std::optional<std::vector<ArchiveObject>> arguments;
    if (frame.argumentCount() != method->replyArgumentCount.value_or(0))
        reason = "the reply to " + pending->selector + " does not match its interface";
    else
        arguments = decodeArguments(*pending->interface, pending->selector, true, frame, &reason);
    if (!arguments) {
        // Finished with its own reason before the connection is invalidated; the other outstanding
        // calls get the general error.
        XPCPendingReplies::complete(std::move(*pending), std::nullopt,
            XPCError::make(XPCError::replyInvalid, "The reply could not be used: " + reason + "."), *m_queue);
        return invalidateForReason(reason);
    }
    XPCPendingReplies::complete(std::move(*pending), std::move(arguments), std::nullopt, *m_queue);
}

std::optional<std::vector<ArchiveObject>> XPCConnection::decodeArguments(const XPCInterface& interface, const std::string& selector, bool ofReply,
    const XPCFrame& frame, std::string* failureReason)
{
    std::vector<ArchiveObject> arguments;
    arguments.reserve(frame.argumentCount());
    for (size_t index = 0; index < frame.argumentCount(); ++index) {
        // Starts as a read-corrupt error, so the reason below has a description to take from.
        Error error(KeyedUnarchiver::errorDomain, KeyedUnarchiver::readCorruptErrorCode);
        // Each argument is decoded against the classes the interface names for that selector and
        // position, with replies looked up apart from messages.
        auto argument = frame.received->unarchive(index, interface.classes(selector, index, ofReply), &error);
        if (!argument) {
            *failureReason = "argument " + std::to_string(index) + " of " + (ofReply ? "the reply to " : "") + selector + " was refused: " + error.localizedDescription();
            // One refused argument refuses the whole frame, so no handler sees a partial list.
            return std::nullopt;
        }
        arguments.push_back(std::move(*argument));
    }
    return arguments;
}

void XPCConnection::channelDidClose(XPCChannel::Closure closure, const std::string& reason)
{
    Teardown teardown;
    State state;
    {
        MutexLocker lock(m_mutex);
        // If invalidate() came first, the teardown is already done and its handler must not be
        // queued again.
        if (m_state != State::resumed)
            return;
        // Only the connecting side can be interrupted, and only when a peer that had accepted it
        // closes. The same closing before the accepted frame invalidates, as do bad input and an
        // overflow at any time.
        const bool interrupted = !m_isAccepted && closure == XPCChannel::Closure::peerClosed && m_peerAccepted;
        state = interrupted ? State::interrupted : State::invalidated;
        teardown = tearDownLocked(state);
    }
    // A peer that closes is ordinary and logged for debugging; the other endings are logged as
    // errors. This comes after the lock is released, because description() takes it.
    if (closure == XPCChannel::Closure::peerClosed)
        xpcLog().debug("%@ %@: %@", description(), state == State::interrupted ? "was interrupted" : "was invalidated", reason);
    else
        xpcLog().error("invalidating connection %@: %@", description(), reason);
    finishTeardown(std::move(teardown), state);
}

} // namespace platform
