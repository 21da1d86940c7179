#pragma once

#include "platform/testsupport/TemporaryDirectory.h"

#include <chrono>
#include <string>
#include <sys/types.h>

namespace platform {

// For tests: a private X server (Xvfb) on a display number the server picks itself (-displayfd),
// started in a temporary folder that holds its log. The constructor returns once the server accepts
// connections, or throws std::runtime_error with a message that says why it could not start (Xvfb
// missing, exited early, no answer in time) and what it wrote; a test never skips for want of it.
//
//     XvfbServer server;                      // 1280 × 800, depth 24
//     auto connection = XcbConnection::open(server.displayName());
//
// Destroying the server (or stop()) ends it with SIGTERM, so it removes its lock file and socket.
// Use from one thread.
class XvfbServer {
public:
    explicit XvfbServer(int pixelsWide = 1280, int pixelsHigh = 800,
        std::chrono::milliseconds startTimeout = std::chrono::seconds(20));
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N", for XcbConnection::open or the DISPLAY variable.
    const std::string& displayName() const { return m_displayName; }
    // Ends the server and waits for it; later calls do nothing.
    void stop();

private:
    std::string readDisplayNumber(int fd, std::chrono::milliseconds timeout);
    [[noreturn]] void fail(const std::string& reason);

    TemporaryDirectory m_folder;
    pid_t m_pid = -1;
    std::string m_displayName;
};

}
