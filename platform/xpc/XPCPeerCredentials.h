#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace platform {

// Who is at the other end of a connection, read from the socket (SO_PEERCRED) and from
// /proc/<pid>/exe once, when the connection is accepted or made. The executable path is empty when
// it cannot be read (the process is gone, or belongs to someone else).
struct XPCPeerCredentials {
    pid_t processIdentifier = 0;
    uid_t userIdentifier = 0;
    gid_t groupIdentifier = 0;
    std::string executablePath;

    static std::optional<XPCPeerCredentials> ofSocket(int fd);
};

} // namespace platform
