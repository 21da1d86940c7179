/*
 * Turns a reload request into one datagram for each socket of the kind in the listener's folder,
 * with the kind as its payload. A recorder, if there is one, takes the request before any socket
 * is touched. Sockets that refuse are deleted along the way, and the number of hosts reached picks
 * the log line and is the result.
 */
#include "platform/widgetkit/WidgetCenter.h"

#include "platform/widgetkit/WidgetKitLog.h"
#include "platform/widgetkit/WidgetReloadListener.h"
#include "platform/widgetkit/WidgetReloadRecorder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

// True when the host behind `path` was reached or is only busy.
bool sendReload(int fd, const std::string& path, const std::string& kind)
{
    sockaddr_un address { };
    address.sun_family = AF_UNIX;
    // The path needs room for its terminating zero, so one exactly as long as sun_path is refused
    // too.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (sendto(fd, kind.data(), kind.size(), MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address), sizeof address) >= 0)
        return true;
    // A full queue holds reloads that the host has yet to read; one more adds nothing.
    if (errno == EAGAIN || errno == EWOULDBLOCK)
        return true;
    // The socket file has no listener, or has already vanished; in the second case unlink() merely
    // fails.
    if (errno == ECONNREFUSED || errno == ENOENT) {
        unlink(path.c_str());
        return false;
    }
    widgetKitLog().error("cannot ask the widget host at %@ to reload: %@", path, std::string(std::strerror(errno)));
    return false;
}

} // namespace

std::shared_ptr<WidgetCenter> WidgetCenter::shared()
{
    // The pointer is never freed, so it stays usable for code that runs during exit.
    static auto* center = new std::shared_ptr<WidgetCenter>(std::make_shared<WidgetCenter>());
    return *center;
}

int WidgetCenter::reloadTimelines(const std::string& kind)
{
    if (auto* recorder = WidgetReloadRecorder::current()) {
        recorder->record(kind);
        return 0;
    }
    int reached = 0;
    std::string reason;
    // A kind over the length limit gets no folder, hence no socket, and ends as zero hosts
    // reached.
    auto folder = kind.size() <= WidgetReloadListener::maximumKindLength ? WidgetReloadListener::folder(&reason) : std::nullopt;
    int fd = folder ? socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0) : -1;
    if (fd >= 0) {
        std::error_code error;
        // With the error code, a folder that cannot be opened gives an empty loop instead of an
        // exception.
        for (const auto& item : std::filesystem::directory_iterator(*folder, error)) {
            if (WidgetReloadListener::isSocketOfKind(item.path().filename().string(), kind) && sendReload(fd, item.path().string(), kind))
                ++reached;
        }
        close(fd);
    }
    if (reached == 0)
        widgetKitLog().info("reload of all timelines of kind %@ (no widget host is running)", kind);
    else
        widgetKitLog().debug("reload of all timelines of kind %@ sent to %d widget hosts", kind, reached);
    return reached;
}

}
