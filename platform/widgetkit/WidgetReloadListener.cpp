/*
 * Receives the reload requests for one widget kind on a Unix datagram socket and turns them into
 * calls on the main run loop. create() checks the name, binds the socket and gives the descriptor
 * to a listener, whose watch calls readDatagrams() when something arrives. The listener owns both
 * the descriptor and the socket file until it is destroyed.
 */
#include "platform/widgetkit/WidgetReloadListener.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/foundation/FileLocations.h"
#include "platform/widgetkit/WidgetKitLog.h"
#include "platform/xpc/XPCServiceDirectory.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

std::optional<std::string> WidgetReloadListener::folder(std::string* failureReason)
{
    return XPCServiceDirectory::runtimeFolder("widgetkit", failureReason);
}

bool WidgetReloadListener::isSocketOfKind(std::string_view fileName, std::string_view kind)
{
    // The size test asks for at least one character after the @ and keeps the index in range:
    // "org.example.Widget@" has 19 characters, 18 + 1, and fails.
    if (fileName.size() <= kind.size() + 1 || !fileName.starts_with(kind) || fileName[kind.size()] != '@')
        return false;
    return fileName.find_first_not_of("0123456789", kind.size() + 1) == std::string_view::npos;
}

std::unique_ptr<WidgetReloadListener> WidgetReloadListener::create(const std::string& kind, std::function<void()> reload)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // The kind becomes part of a file name and has to fit the buffer of readDatagrams().
    if (!isSingleFileName(kind) || kind.size() > maximumKindLength) {
        widgetKitLog().error("cannot listen for reloads of widget kind \"%@\": not a usable name", kind);
        return nullptr;
    }
    std::string reason;
    auto socketFolder = folder(&reason);
    if (!socketFolder) {
        widgetKitLog().error("cannot listen for reloads of %@: %@", kind, reason);
        return nullptr;
    }
    std::string path = *socketFolder + "/" + kind + "@" + std::to_string(getpid());
    sockaddr_un address { };
    address.sun_family = AF_UNIX;
    // The comparison leaves room for the terminating null: with Linux's 108 bytes, 107 characters
    // is the longest path.
    if (path.size() >= sizeof address.sun_path) {
        widgetKitLog().error("cannot listen for reloads of %@: the socket path %@ is too long", kind, path);
        return nullptr;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // A socket of this name is one that an earlier process of this identifier left behind.
    unlink(path.c_str());
    // bind() creates the socket file and refuses a path that exists, so the unlink has to come
    // first. On failure no listener owns the descriptor yet, so it is closed here.
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        widgetKitLog().error("cannot listen for reloads of %@ at %@: %@", kind, path, std::string(std::strerror(errno)));
        if (fd >= 0)
            close(fd);
        return nullptr;
    }
    return std::unique_ptr<WidgetReloadListener>(new WidgetReloadListener(kind, fd, std::move(path), std::move(reload)));
}

WidgetReloadListener::WidgetReloadListener(std::string kind, int fd, std::string path, std::function<void()> reload)
    : m_kind(std::move(kind))
    , m_fd(fd)
    , m_path(std::move(path))
    , m_reload(std::move(reload))
{
    m_watch = RunLoop::main().addFileDescriptor(m_fd, [this] { readDatagrams(); });
}

WidgetReloadListener::~WidgetReloadListener()
{
    // The watch ends before the descriptor is closed, since the system may hand the same number to
    // another file at once.
    m_watch.reset();
    unlink(m_path.c_str());
    close(m_fd);
}

void WidgetReloadListener::readDatagrams()
{
    bool requested = false;
    // One byte more than the longest kind: a longer datagram is cut to 201 bytes and so cannot
    // pass for a kind of 200.
    char buffer[maximumKindLength + 1];
    for (;;) {
        // Reads until the socket is empty, when recv() fails instead of blocking. An empty
        // datagram gives 0 and does not end the loop.
        ssize_t length = recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (length < 0)
            break;
        if (std::string_view(buffer, static_cast<std::size_t>(length)) == m_kind)
            requested = true;
        else
            widgetKitLog().error("ignored a reload request for another kind than %@", m_kind);
    }
    // Requests that came together are one reload.
    if (requested)
        m_reload();
}

} // namespace platform
