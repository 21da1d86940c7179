/*
 * Turns a service name into the path of its Unix socket in a folder kept for the effective user.
 * socketPath checks the name before touching the disk, then has runtimeFolder choose the base and
 * make the folder inside it, and checks the length last. Refusals go through fail, which records
 * the reason if the caller asked for one.
 */
#include "platform/xpc/XPCServiceDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

std::optional<std::string> fail(std::string* failureReason, std::string reason)
{
    if (failureReason)
        *failureReason = std::move(reason);
    return std::nullopt;
}

// Makes the folder if it is missing and checks that only the user can reach it.
bool isPrivateFolder(const std::string& path, std::string* failureReason)
{
    // An existing entry passes here because the checks below judge it. mkdir makes one level only,
    // so a missing parent is a failure.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        fail(failureReason, "cannot create " + path + ": " + std::strerror(errno));
        return false;
    }
    struct stat status { };
    // lstat does not follow symbolic links, so a link to a folder fails the S_ISDIR test.
    if (lstat(path.c_str(), &status) != 0) {
        fail(failureReason, "cannot inspect " + path + ": " + std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        fail(failureReason, path + " is not a folder");
        return false;
    }
    if (status.st_uid != geteuid()) {
        fail(failureReason, path + " is not owned by the user");
        return false;
    }
    // Any group or other bit refuses the folder: 0755 & 077 leaves 055, 0700 leaves 0.
    if (status.st_mode & 077) {
        fail(failureReason, path + " is open to other users");
        return false;
    }
    return true;
}

}

std::optional<std::string> XPCServiceDirectory::socketPath(std::string_view serviceName, std::string* failureReason)
{
    if (serviceName.empty() || serviceName == "." || serviceName == ".." || serviceName.find('/') != std::string_view::npos
        || serviceName.find('\0') != std::string_view::npos)
        return fail(failureReason, "\"" + std::string(serviceName) + "\" is not a valid service name");

    auto folder = runtimeFolder("mach", failureReason);
    if (!folder)
        return std::nullopt;
    std::string path = *folder + "/" + std::string(serviceName);
    // The terminating null needs a byte too: with Linux's 108-byte sun_path, 107 characters fit
    // and 108 are refused.
    if (path.size() >= sizeof(sockaddr_un::sun_path))
        return fail(failureReason, "the socket path of \"" + std::string(serviceName) + "\" is too long");
    return path;
}

std::optional<std::string> XPCServiceDirectory::runtimeFolder(std::string_view folderName, std::string* failureReason)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string base;
    if (runtime && runtime[0] == '/') {
        base = runtime;
    } else {
        base = "/tmp/xpc-" + std::to_string(geteuid());
        if (!isPrivateFolder(base, failureReason))
            return std::nullopt;
    }
    std::string folder = base + "/" + std::string(folderName);
    if (!isPrivateFolder(folder, failureReason))
        return std::nullopt;
    return folder;
}

} // namespace platform
