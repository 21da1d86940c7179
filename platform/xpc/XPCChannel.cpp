/*
 * Runs one socket per channel on a detached thread that repeats serveOnce(): hand over the frames
 * read before, poll the socket and an eventfd, write what waits, read what came. send() tries the
 * socket directly from the caller's thread and leaves the thread only what did not fit. Callers
 * and the deadline timer never report an ending themselves; they set a flag under m_mutex and wake
 * the thread, which tells the client. The client is called with m_mutex released, since it may
 * call send() or close() from there.
 */
#include "platform/xpc/XPCChannel.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/xpc/XPCFrameReader.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <optional>
#include <utility>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

constexpr size_t readChunkSize = 64 * 1024;

// The channel whose thread this is.
thread_local const XPCChannel* servingChannel = nullptr;

// The sum of every channel's m_charged; chargeLocked() alone changes it, so the two must move
// together.
std::atomic<size_t> sharedInUse { 0 };
// Goes up and down with each channel's m_deadlineArmed, so a channel adds at most one.
std::atomic<size_t> armedDeadlines { 0 };

DispatchQueue& deadlineQueue()
{
    // The pointer is never deleted, so the detached channel threads can still reach the queue
    // while static objects are destroyed at exit.
    static auto* queue = new std::shared_ptr<DispatchQueue>(DispatchQueue::create("platform.xpc.frame-deadlines"));
    return **queue;
}

const std::string sharedOverflowReason = "the connections' buffers would pass " + std::to_string(XPCChannel::sharedBufferLimit)
    + " bytes beyond each one's own " + std::to_string(XPCChannel::privateBufferSize);

// Gives back the memory of a buffer that grew past what a channel keeps for itself.
void release(std::vector<uint8_t>& buffer)
{
    // clear() alone keeps the capacity; swapping with an empty vector frees it. A buffer of up to
    // 262144 bytes is kept for the next use.
    if (buffer.capacity() > XPCChannel::privateBufferSize)
        std::vector<uint8_t>().swap(buffer);
    buffer.clear();
}

}

size_t XPCChannel::sharedBufferBytes()
{
    return sharedInUse.load();
}

size_t XPCChannel::pendingFrameDeadlines()
{
    return armedDeadlines.load();
}

int XPCChannel::connectSocket(const std::string& path, std::string* failureReason)
{
    sockaddr_un address { };
    address.sun_family = AF_UNIX;
    // Equality is refused too, because the terminating zero needs a byte: with the 108 bytes Linux
    // has here, a path of 107 characters fits and one of 108 does not.
    if (path.size() >= sizeof address.sun_path) {
        *failureReason = "the socket path is too long";
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *failureReason = std::string("cannot make a socket: ") + std::strerror(errno);
        return -1;
    }
    // On a Unix socket a non-blocking connect does not go on in the background: a listener with a
    // full backlog gives EAGAIN, which counts as a failure here. The reason is built before the
    // socket is closed, as closing may change errno.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        *failureReason = "cannot connect to " + path + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

std::shared_ptr<XPCChannel> XPCChannel::start(int fd, std::weak_ptr<Client> client, Subscription admission)
{
    int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake < 0) {
        ::close(fd);
        return nullptr;
    }
    std::shared_ptr<XPCChannel> channel(new XPCChannel(fd, wake, std::move(client)));
    try {
        // The thread's function owns both the channel and the admission, so the place is given
        // back only after run() has returned and the socket is closed.
        std::thread([channel, admission = std::move(admission)] { channel->run(); }).detach();
    } catch (const std::system_error&) {
        ::close(fd);
        ::close(wake);
        return nullptr;
    }
    return channel;
}

XPCChannel::XPCChannel(int fd, int wake, std::weak_ptr<Client> client)
    : m_fd(fd)
    , m_wake(wake)
    , m_client(std::move(client))
{
}

XPCChannel::~XPCChannel() = default;

bool XPCChannel::send(std::span<const uint8_t> bytes)
{
    std::lock_guard lock(m_mutex);
    if (m_closing || m_overflowed || m_writeFailed)
        return false;
    // With earlier bytes still waiting, writing directly would put this frame ahead of them or in
    // the middle of one, so only an idle channel tries the socket here.
    bool wasIdle = m_written == m_outgoing.size();
    size_t sent = 0;
    if (wasIdle) {
        m_outgoing.clear();
        m_written = 0;
        // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a SIGPIPE that would
        // end the process. A full socket or an interrupted call counts as nothing sent.
        ssize_t written = ::send(m_fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            m_writeFailed = true;
            wake();
            return false;
        }
        sent = written > 0 ? size_t(written) : 0;
        if (sent == bytes.size())
            return true;
    }
    // Counts unsent bytes only. With 1000 bytes buffered, 400 of them written, a new frame of 300
    // gives 600 + 300 = 900; on an idle channel whose socket took 600 of 1000 bytes, 400 remain.
    const size_t pending = m_outgoing.size() - m_written + bytes.size() - sent;
    if (pending > outgoingLimit || !chargeLocked(m_incoming, pending)) {
        m_overflowed = true;
        m_overflowReason = pending > outgoingLimit
            ? "the peer stopped reading and its outgoing buffer passed " + std::to_string(outgoingLimit) + " bytes"
            : sharedOverflowReason;
        wake();
        return false;
    }
    m_outgoing.insert(m_outgoing.end(), bytes.begin() + ptrdiff_t(sent), bytes.end());
    // If bytes were already waiting, the thread asks for POLLOUT anyway; only the step from empty
    // to not empty has to be made known.
    if (wasIdle)
        wake();
    return true;
}

void XPCChannel::close()
{
    std::lock_guard lock(m_mutex);
    m_closing = true;
    wake();
}

void XPCChannel::wake()
{
    // The eventfd adds up what is written, so several wakes before the thread looks become one.
    uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = ::write(m_wake, &one, sizeof one);
}

bool XPCChannel::isServingThread() const
{
    return servingChannel == this;
}

bool XPCChannel::serveUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline)
{
    // Tells the serveOnce() further up this thread's stack that its view of the channel is out of
    // date.
    ++m_nestedServes;
    while (true) {
        // What was read is handed over before `done` is asked: it may be what completes it.
        if (m_ended || !deliver())
            return !(m_ended = true);
        if (done())
            return true;
        // Rounded up, so that 300 microseconds left become a wait of 1 ms and not 0, which would
        // count as passed. A passed deadline also answers true, so the caller has to look at its
        // own condition again.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return true;
        // poll takes an int, so a longer wait is cut and the loop goes round again. Setting
        // m_ended on failure also stops run() and any serveUntil() around this one.
        if (!serveOnce(int(std::min<int64_t>(left.count(), INT32_MAX))))
            return !(m_ended = true);
    }
}

void XPCChannel::run()
{
    servingChannel = this;
    m_chunk.resize(readChunkSize);
    // m_ended is asked again each turn because a serveUntil() inside a delivery may have found the
    // end.
    while (!m_ended && serveOnce(-1)) { }
    m_ended = true;
    m_frames.clear();
    // send() looks at m_closing under this lock before it uses the socket, so it cannot write to a
    // descriptor number closed here.
    std::lock_guard lock(m_mutex);
    m_closing = true;
    ::close(m_fd);
    ::close(m_wake);
    release(m_outgoing);
    m_written = 0;
    m_incoming = 0;
    // Nothing buffered means nothing wanted, so this gives back the whole charge and cannot fail.
    chargeLocked(0, 0);
    if (m_deadlineArmed) {
        m_deadlineArmed = false;
        --armedDeadlines;
    }
}

bool XPCChannel::serveOnce(int timeoutMilliseconds)
{
    pollfd fds[2] = { { m_fd, POLLIN, 0 }, { m_wake, POLLIN, 0 } };
    std::optional<std::pair<Closure, std::string>> ending;
    {
        std::lock_guard lock(m_mutex);
        // Either close() was called or the ending is already reported, so the client hears nothing
        // here.
        if (m_closing)
            return false;
        if (m_invalidInput)
            ending.emplace(Closure::invalidInput, *m_invalidInput);
        else if (m_overflowed)
            ending.emplace(Closure::overflow, m_overflowReason);
        else if (m_frameTimedOut)
            ending.emplace(Closure::invalidInput, "a frame was not completed within " + std::to_string(frameDeadline.count()) + " seconds");
        else if (m_writeFailed)
            ending.emplace(Closure::peerClosed, "the peer closed the connection");
        // Asked for only when bytes wait: an idle socket is nearly always writable, and poll would
        // return at once each time.
        if (m_written < m_outgoing.size())
            fds[0].events |= POLLOUT;
    }
    // Frames of the last read are handed over only now, after the lock: the handing over may
    // wake a sender that takes it at once. What that sender changes wakes the poll below.
    const uint64_t nestedServes = m_nestedServes;
    if (!deliver())
        return false;
    // A handler served the channel meanwhile (serveUntil): what was looked at above is stale.
    if (m_nestedServes != nestedServes)
        return true;
    // Reported after deliver(), so the client gets the whole frames that came before the ending.
    if (ending) {
        report(ending->first, ending->second);
        return false;
    }
    if (poll(fds, 2, timeoutMilliseconds) < 0) {
        if (errno == EINTR)
            return true;
        report(Closure::peerClosed, std::string("cannot wait for the socket: ") + std::strerror(errno));
        return false;
    }
    // Reading sets the counter back to zero; otherwise poll would keep returning. The flags behind
    // the wake are looked at on the next turn.
    if (fds[1].revents) {
        uint64_t count;
        [[maybe_unused]] ssize_t ignored = ::read(m_wake, &count, sizeof count);
    }
    // A failed write has set m_writeFailed, which the next turn reports.
    if ((fds[0].revents & POLLOUT) && !writePending())
        return true;
    // poll gives POLLHUP and POLLERR unasked; recv then tells what happened, and readAvailable()
    // reports it.
    return !(fds[0].revents & (POLLIN | POLLHUP | POLLERR)) || readAvailable();
}

bool XPCChannel::writePending()
{
    std::lock_guard lock(m_mutex);
    while (m_written < m_outgoing.size()) {
        ssize_t written = ::send(m_fd, m_outgoing.data() + m_written, m_outgoing.size() - m_written, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return true;
            m_writeFailed = true;
            return false;
        }
        m_written += size_t(written);
        // The sum only shrinks here, so the charge cannot be refused.
        chargeLocked(m_incoming, m_outgoing.size() - m_written);
    }
    release(m_outgoing);
    m_written = 0;
    return true;
}

bool XPCChannel::readAvailable()
{
    while (true) {
        ssize_t got = ::recv(m_fd, m_chunk.data(), m_chunk.size(), MSG_DONTWAIT);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return true;
            report(Closure::peerClosed, std::string("the connection failed: ") + std::strerror(errno));
            return false;
        }
        if (got == 0) {
            report(Closure::peerClosed, "the peer closed the connection");
            return false;
        }
        m_reader.append(std::span(m_chunk.data(), size_t(got)));
        {
            // A unique_lock, because report() takes m_mutex itself and the lock must be let go
            // first.
            std::unique_lock lock(m_mutex);
            if (!chargeLocked(m_reader.bufferedSize(), m_outgoing.size() - m_written)) {
                lock.unlock();
                report(Closure::overflow, sharedOverflowReason);
                return false;
            }
            m_incoming = m_reader.bufferedSize();
        }
        std::string reason;
        XPCFrameReader::Status status;
        const size_t before = m_frames.size();
        // Each try needs a frame to fill, so the last, unsuccessful one leaves an extra entry: two
        // and a half frames make three entries, and the pop leaves two.
        while ((status = m_reader.next(m_frames.emplace_back(), &reason)) == XPCFrameReader::Status::frame) { }
        m_frames.pop_back();
        if (status == XPCFrameReader::Status::invalid) {
            // Reported once the frames before it are handed over; nothing more is read.
            m_invalidInput = std::move(reason);
            return true;
        }
        trackFrameDeadline(m_frames.size() - before, m_reader.bufferedSize());
        // A short read took all the socket had: poll reports what comes next, and the frames go
        // out before it.
        if (size_t(got) < m_chunk.size())
            return true;
        // After a full chunk the frames go out before the next recv, so m_frames does not grow
        // with all that the peer has sent.
        if (!deliver())
            return false;
    }
}

bool XPCChannel::deliver()
{
    while (!m_frames.empty()) {
        {
            // Asked before each frame, so a close() made while one is handled holds back the rest.
            std::lock_guard lock(m_mutex);
            if (m_closing)
                return false;
        }
        // Taken off first: the client may serve the channel again (serveUntil) while it holds it.
        XPCFrame frame = std::move(m_frames.front());
        m_frames.pop_front();
        if (auto receiver = m_client.lock())
            receiver->channelDidReceiveFrame(std::move(frame));
    }
    return true;
}

void XPCChannel::trackFrameDeadline(size_t completedFrames, size_t buffered)
{
    std::lock_guard lock(m_mutex);
    m_incoming = buffered;
    chargeLocked(m_incoming, m_outgoing.size() - m_written);
    m_completedFrames += completedFrames;
    // What is left in the reader after a completed frame belongs to a later one, which gets a full
    // deadline of its own below.
    if (completedFrames && m_deadlineArmed) {
        m_deadlineArmed = false;
        --armedDeadlines;
    }
    // More bytes of the same frame do not move its deadline: one begun at second 0 and continued
    // at second 9 still times out at second 10.
    if (!buffered || m_deadlineArmed)
        return;
    m_deadlineArmed = true;
    // Timers are not cancelled; the count tells an old one that its frame is done. Armed at 3, it
    // finds 4 after that frame completes and does nothing, even if the next frame has armed again.
    deadlineQueue().asyncAfter(frameDeadline, [weakChannel = weak_from_this(), armedAt = m_completedFrames] {
        auto channel = weakChannel.lock();
        if (!channel)
            return;
        std::lock_guard lock(channel->m_mutex);
        if (channel->m_deadlineArmed && channel->m_completedFrames == armedAt && !channel->m_closing) {
            channel->m_frameTimedOut = true;
            channel->wake();
        }
    });
    // Counted once the timer exists, so that whoever sees the count can move the clock past it.
    ++armedDeadlines;
}

// Takes the channel's new totals, not a difference. With 200000 bytes incoming and 100000
// outgoing, 300000 - 262144 = 37856 are wanted from the shared total; if 30000 are charged
// already, 7856 more are taken.
bool XPCChannel::chargeLocked(size_t incoming, size_t outgoing)
{
    const size_t buffered = incoming + outgoing;
    const size_t wanted = buffered > privateBufferSize ? buffered - privateBufferSize : 0;
    if (wanted > m_charged) {
        const size_t more = wanted - m_charged;
        // Added first and tested on the result, so two channels cannot both take the same last
        // bytes.
        if (sharedInUse.fetch_add(more) + more > sharedBufferLimit) {
            sharedInUse.fetch_sub(more);
            return false;
        }
    } else {
        sharedInUse.fetch_sub(m_charged - wanted);
    }
    m_charged = wanted;
    return true;
}

void XPCChannel::report(Closure closure, const std::string& reason)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_closing)
            return;
        // Set before the client is told, so that a second ending is not reported and send()
        // already refuses during the call.
        m_closing = true;
    }
    if (auto receiver = m_client.lock())
        receiver->channelDidClose(closure, reason);
}

} // namespace platform
