/*
 * Asks the kernel who is at the other end of a socket, then looks up that process's executable.
 */
#include "platform/xpc/XPCPeerCredentials.h"

#include <climits>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

std::optional<XPCPeerCredentials> XPCPeerCredentials::ofSocket(int fd)
{
    struct ucred credentials { };
    socklen_t length = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    XPCPeerCredentials peer { credentials.pid, credentials.uid, credentials.gid, {} };
    char path[PATH_MAX];
    std::string link = "/proc/" + std::to_string(credentials.pid) + "/exe";
    ssize_t size = readlink(link.c_str(), path, sizeof path);
    // readlink cuts a long path without an error, so a completely filled buffer counts as
    // unreadable and the path stays empty.
    if (size > 0 && size < ssize_t(sizeof path))
        peer.executablePath.assign(path, size_t(size));
    return peer;
}

} // namespace platform
