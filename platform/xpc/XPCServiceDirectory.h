#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Where the sockets of Mach services live: $XDG_RUNTIME_DIR/mach/<service name>. Without
// XDG_RUNTIME_DIR (or with one that is not an absolute path) the layer uses a folder of its own,
// /tmp/xpc-<uid>/mach/<service name>.
//
// The folders are made with mode 0700 when missing, and refused when they are not folders (a
// symbolic link included), not owned by the user, or open to the group or others: another user
// could otherwise put a socket of their own in a service's place. Any thread.
struct XPCServiceDirectory {
    // The socket path of the service, making the folders it needs; nullopt with a reason when the
    // name is not a single path component, the path is too long for a socket, or a folder is unsafe.
    static std::optional<std::string> socketPath(std::string_view serviceName, std::string* failureReason = nullptr);
    // The user's private folder `folderName` of the runtime folder (the "mach" of the services, or
    // another area's own), made and checked as above; nullopt with a reason when it is unsafe.
    static std::optional<std::string> runtimeFolder(std::string_view folderName, std::string* failureReason = nullptr);
};

} // namespace platform
