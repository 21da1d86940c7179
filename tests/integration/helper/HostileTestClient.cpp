// A client of the helper that does what a hostile or broken one would, for the integration tests:
//   HostileTestClient hold-partial <n>   opens n connections and starts on each a frame of the
//                                        largest size, sending as much of it as the socket takes
//   HostileTestClient no-read <n>        opens n connections and asks for the device list on each,
//                                        again and again, without reading a reply
//   HostileTestClient idle <n>           opens n connections and does nothing with them
//   HostileTestClient cycle <n>          opens and closes n connections, 8 at a time
// Then prints "ready <connections that stayed open>" and holds them until standard input closes.

#include "platform/xpc/XPCChannel.h"
#include "platform/xpc/XPCFrame.h"
#include "platform/xpc/XPCServiceDirectory.h"

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

int connectToHelper()
{
    std::string reason;
    auto path = platform::XPCServiceDirectory::socketPath("app.ampora.Ampora.Helper", &reason);
    return path ? platform::XPCChannel::connectSocket(*path, &reason) : -1;
}

// Whether the helper still holds the connection open (it closes refused ones at once).
bool isOpen(int fd)
{
    pollfd polled { fd, POLLIN, 0 };
    char byte;
    return ::poll(&polled, 1, 200) == 0 || ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) != 0;
}

// Sends as much as the helper takes within a second.
void sendWhatFits(int fd, const std::vector<uint8_t>& bytes)
{
    for (size_t sent = 0; sent < bytes.size();) {
        ssize_t written = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (written > 0) {
            sent += size_t(written);
            continue;
        }
        pollfd polled { fd, POLLOUT, 0 };
        if (written < 0 && errno != EAGAIN)
            return;
        if (::poll(&polled, 1, 1000) <= 0 || (polled.revents & (POLLERR | POLLHUP)))
            return;
    }
}

std::vector<uint8_t> devicesRequest(uint64_t sequence)
{
    platform::XPCFrame frame;
    frame.selector = "devicesWithCompletionHandler:";
    frame.sequence = sequence;
    return *frame.encode();
}

}

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string mode = argv[1];
    const int count = std::stoi(argv[2]);
    std::vector<int> open;
    if (mode == "cycle") {
        for (int done = 0; done < count; done += 8) {
            std::vector<int> batch;
            for (int index = 0; index < 8; ++index)
                batch.push_back(connectToHelper());
            for (int fd : batch)
                ::close(fd);
        }
    } else {
        for (int index = 0; index < count; ++index) {
            int fd = connectToHelper();
            if (fd >= 0)
                open.push_back(fd);
        }
    }
    if (mode == "hold-partial") {
        std::vector<uint8_t> started(platform::XPCFrame::sizeLimit - 1, 0);
        started[0] = uint8_t(platform::XPCFrame::sizeLimit >> 24);
        started[1] = uint8_t(platform::XPCFrame::sizeLimit >> 16);
        for (int fd : open)
            sendWhatFits(fd, started);
    } else if (mode == "no-read") {
        uint64_t sequence = 0;
        for (int round = 0; round < 2000; ++round) {
            for (int fd : open) {
                const std::vector<uint8_t> request = devicesRequest(++sequence);
                ::send(fd, request.data(), request.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            }
        }
    }
    size_t stayed = 0;
    for (int fd : open)
        stayed += isOpen(fd);
    std::printf("ready %zu\n", stayed);
    std::fflush(stdout);
    char buffer[64];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) { }
    for (int fd : open)
        ::close(fd);
}
