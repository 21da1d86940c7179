#pragma once

#include "platform/xpc/XPCFrame.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace platform {

// The socket under one connection: a thread of its own reads frames and hands them to the client
// in order; sends never block the sender (what the socket does not take at once waits in an
// outgoing buffer that the thread writes when the socket has room). A peer that stops reading is
// cut off when the buffer passes outgoingLimit.
//
// The thread keeps the channel alive until the socket is closed: by the peer, by bad input, by an
// overflow (each reported once to the client, on the channel's thread) or by close(), after which
// the client hears nothing more. send() and close() may be called from any thread.
class XPCChannel : public std::enable_shared_from_this<XPCChannel> {
public:
    static constexpr size_t outgoingLimit = 4 * XPCFrame::sizeLimit;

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
    // no thread can be started.
    static std::shared_ptr<XPCChannel> start(int fd, std::weak_ptr<Client> client);

    ~XPCChannel();
    XPCChannel(const XPCChannel&) = delete;
    XPCChannel& operator=(const XPCChannel&) = delete;

    // Queues one encoded frame. False when the channel is closed or closing; a send that takes the
    // buffer past outgoingLimit is refused and closes the channel (reported as an overflow).
    bool send(std::span<const uint8_t> bytes);
    void close();

private:
    XPCChannel(int fd, int wake);
    void run(std::weak_ptr<Client> client);
    bool writePending();
    bool readAvailable(class XPCFrameReader& reader, const std::weak_ptr<Client>& client, std::vector<uint8_t>& chunk);
    void report(const std::weak_ptr<Client>& client, Closure, const std::string& reason);
    void wake();

    const int m_fd;
    const int m_wake;
    std::mutex m_mutex;
    std::vector<uint8_t> m_outgoing;
    size_t m_written = 0;
    bool m_closing = false;
    bool m_overflowed = false;
    bool m_writeFailed = false;
};

} // namespace platform
