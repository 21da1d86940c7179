#pragma once

#include "platform/base/Subscription.h"
#include "platform/xpc/XPCFrame.h"
#include "platform/xpc/XPCFrameReader.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// The socket under one connection: a thread of its own reads frames and hands them to the client
// in order; sends never block the sender (what the socket does not take at once waits in an
// outgoing buffer that the thread writes when the socket has room).
//
// Bounds, so that no peer can make the process grow without end:
// - a peer that stops reading is cut off when its outgoing buffer passes outgoingLimit;
// - a frame must arrive whole within frameDeadline (on Clock) of its first byte;
// - each channel may buffer privateBufferSize bytes, incoming and outgoing together, of its own;
//   beyond that all channels of the process share sharedBufferLimit bytes, and a channel that
//   would take the shared total past it is cut off (a well-behaved peer, whose frames are far
//   smaller, never is). The process's buffers thus stay below
//   channels x (privateBufferSize + 64 KiB read chunk) + sharedBufferLimit.
//
// The thread keeps the channel alive until the socket is closed: by the peer, by bad input, by an
// overflow or a frame past its deadline (each reported once to the client, on the channel's
// thread) or by close(), after which the client hears nothing more. send() and close() may be
// called from any thread; serveUntil() only from the channel's thread, inside a delivery.
class XPCChannel : public std::enable_shared_from_this<XPCChannel> {
public:
    static constexpr size_t outgoingLimit = 4 * XPCFrame::sizeLimit;
    static constexpr std::chrono::seconds frameDeadline { 10 };
    static constexpr size_t privateBufferSize = 256 << 10;
    static constexpr size_t sharedBufferLimit = 64 << 20;

    enum class Closure { peerClosed, invalidInput, overflow };

    class Client {
    public:
        virtual ~Client() = default;
        virtual void channelDidReceiveFrame(XPCFrame frame) = 0;
        virtual void channelDidClose(Closure closure, const std::string& reason) = 0;
    };

    // A connected, non-blocking socket to the listener at `path`; -1 with a reason when nobody
    // listens there.
    static int connectSocket(const std::string& path, std::string* failureReason);
    // Takes over the connected socket `fd` and starts its thread; nullptr (the socket closed) when
    // no thread can be started. `admission` is released once the socket is closed.
    static std::shared_ptr<XPCChannel> start(int fd, std::weak_ptr<Client> client, Subscription admission = {});

    // Bytes that all channels buffer beyond their private share now.
    static size_t sharedBufferBytes();
    // Started frames whose deadline is pending (for tests).
    static size_t pendingFrameDeadlines();

    ~XPCChannel();
    XPCChannel(const XPCChannel&) = delete;
    XPCChannel& operator=(const XPCChannel&) = delete;

    // Queues one encoded frame. False when the channel is closed or closing; a send that takes the
    // buffer past outgoingLimit is refused and closes the channel (reported as an overflow).
    bool send(std::span<const uint8_t> bytes);
    void close();

    // True on the channel's own thread (where the client hears of frames).
    bool isServingThread() const;
    // For a client that must wait, inside a delivery, for a frame still to come: goes on reading and
    // delivering frames, in order, on this thread until `done` holds or `deadline` passes. False
    // once the channel has ended.
    bool serveUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline);

private:
    XPCChannel(int fd, int wake, std::weak_ptr<Client> client);
    void run();
    // One turn of the thread: hands over the frames read, waits for the socket (at most
    // `timeoutMilliseconds`, -1 for ever), writes and reads. False once the channel has ended.
    bool serveOnce(int timeoutMilliseconds);
    bool writePending();
    // Reads what the socket has into m_frames, which the thread hands over before it waits again.
    bool readAvailable();
    // Hands the frames to the client, in order, taking each off m_frames; false once the channel
    // is closing.
    bool deliver();
    void report(Closure, const std::string& reason);
    void wake();
    // Charges what the channel buffers beyond its private share to the shared total; false, with
    // nothing changed, when that would pass sharedBufferLimit.
    bool chargeLocked(size_t incoming, size_t outgoing);
    // After a read: a frame that started gets a deadline, a frame that completed loses its own.
    void trackFrameDeadline(size_t completedFrames, size_t buffered);

    const int m_fd;
    const int m_wake;
    const std::weak_ptr<Client> m_client;
    // Used by the channel's thread only.
    XPCFrameReader m_reader;
    std::vector<uint8_t> m_chunk;
    std::deque<XPCFrame> m_frames;
    std::optional<std::string> m_invalidInput;
    bool m_ended = false;
    uint64_t m_nestedServes = 0;
    std::mutex m_mutex;
    std::vector<uint8_t> m_outgoing;
    size_t m_written = 0;
    size_t m_incoming = 0;
    size_t m_charged = 0;
    // Frames taken so far; a deadline armed for a frame holds the count it was armed at.
    uint64_t m_completedFrames = 0;
    bool m_deadlineArmed = false;
    bool m_frameTimedOut = false;
    bool m_closing = false;
    bool m_overflowed = false;
    std::string m_overflowReason;
    bool m_writeFailed = false;
};

} // namespace platform
