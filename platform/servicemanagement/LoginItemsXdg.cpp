/*
 * Registers a login item by writing its autostart entry and, when nobody serves its socket,
 * starting the helper at once. setEnabled settles the bundle, its executable and the config folder
 * before it writes anything; the entry comes next and startUnlessServed last. That step takes a
 * file lock, looks at the socket again, spawns the helper and polls until a live process accepts
 * or the timeout passes. Calls coordinate through the lock file and the socket rather than through
 * memory, so this works between processes too. A helper that starts but is slow to serve still
 * counts as started.
 */
#include "platform/servicemanagement/LoginItemsXdg.h"

#include "platform/foundation/Bundle.h"
#include "platform/servicemanagement/DesktopEntry.h"
#include "platform/servicemanagement/ServiceManagementLog.h"
#include "platform/xpc/XPCServiceDirectory.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr auto serviceStartTimeout = std::chrono::seconds(5);

const LogHandle& log() { return serviceManagementLog(); }

std::string systemError(int code) { return std::strerror(code); }

// An identifier names files, so it must be one plain file name.
bool isFileName(const std::string& name)
{
    // The explicit length 2 keeps the NUL in the set of refused characters; a plain literal would
    // end before it. A name with a NUL inside would be cut short once it reached the C file calls.
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
}

std::optional<fs::path> absoluteEnvironmentPath(const char* name)
{
    const char* value = std::getenv(name);
    // A relative or empty value counts as unset, so the result never depends on the working
    // directory.
    if (!value || value[0] != '/')
        return std::nullopt;
    return fs::path(value);
}

// $<variable> when it is an absolute path, else $HOME/<fallback>.
std::optional<fs::path> xdgFolder(const char* variable, const char* fallback)
{
    if (auto folder = absoluteEnvironmentPath(variable))
        return folder;
    if (auto home = absoluteEnvironmentPath("HOME"))
        return *home / fallback;
    log().error("Neither %@ nor HOME is set to an absolute path", std::string(variable));
    return std::nullopt;
}

std::optional<fs::path> serviceSocketPath(const std::string& identifier)
{
    std::string reason;
    auto path = XPCServiceDirectory::socketPath(identifier, &reason);
    if (!path)
        log().error("Cannot reach the service %@: %@", identifier, reason);
    return path;
}

// Whether the "SigPnd" or "ShdPnd" mask of a /proc/<pid>/status file holds SIGKILL.
bool hasKillPending(const std::string& statusPath)
{
    std::ifstream status(statusPath);
    for (std::string line; std::getline(status, line);) {
        if (!line.starts_with("SigPnd:") && !line.starts_with("ShdPnd:"))
            continue;
        // The label "SigPnd:" or "ShdPnd:" is 7 characters long, and strtoull skips the tab after
        // it. The mask is hexadecimal with signal n at bit n - 1, so SIGKILL (9) is bit 8: a line
        // ending in 0000000000000100 matches.
        const unsigned long long pending = std::strtoull(line.c_str() + 7, nullptr, 16);
        if (pending & (1ull << (SIGKILL - 1)))
            return true;
    }
    return false;
}

// Whether the process is on its way out or gone: exiting (PF_EXITING in the flags of
// /proc/<pid>/stat), or killed and not yet run since (SIGKILL pending in /proc/<pid>/status), as a
// stray helper just force-terminated by the application is on a loaded machine.
bool isExiting(pid_t pid)
{
    constexpr unsigned long exitingFlag = 0x4;
    const std::string folder = "/proc/" + std::to_string(pid);
    std::ifstream file(folder + "/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may itself hold spaces and parentheses, so
    // counting starts after the last one: in "42 (a) b) S 1 ..." the first field read is "S".
    auto end = stat.rfind(')');
    // A process that is gone has no stat file; the text is then empty and counts as exiting.
    if (end == std::string::npos)
        return true;
    std::istringstream fields(stat.substr(end + 1));
    std::string skipped;
    unsigned long flags = 0;
    // state, parent, group, session, terminal, terminal group, then the flags.
    for (int field = 0; field < 6; ++field)
        fields >> skipped;
    if (!(fields >> flags) || (flags & exitingFlag) != 0)
        return true;
    return hasKillPending(folder + "/status");
}

// A listening socket whose process is exiting still completes a connect for a moment (it releases
// its connections before its listener), so a completed connect counts only when the listener's
// process lives on.
bool isServed(const fs::path& socketPath)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string& path = socketPath.native();
    // sun_path must also hold the closing NUL, so with Linux's 108 bytes a path of 107 characters
    // still fits. A longer one is reported as not served.
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // Non-blocking, so that a full backlog fails with EAGAIN at once instead of holding up the
    // caller, who may have the start lock.
    int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0)
        return false;
    int result = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    // A full backlog (EAGAIN) still means someone is listening.
    bool served = result == 0 || errno == EAGAIN;
    // For a connected Unix socket these are the credentials of the process that called listen.
    // When they can't be read, or the pid is 0, the result of the connect stands.
    ucred listener {};
    socklen_t length = sizeof listener;
    if (result == 0 && ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &listener, &length) == 0 && listener.pid > 0)
        served = !isExiting(listener.pid);
    ::close(socket);
    return served;
}

std::optional<fs::path> programPath(const Bundle& helper)
{
    auto name = helper.objectForInfoDictionaryKey("CFBundleExecutable");
    // The name comes from the helper's Info.plist; requiring a plain file name keeps the path
    // inside Contents/MacOS, so "../../../x" is refused.
    if (!name || !name->stringValue() || !isFileName(*name->stringValue())) {
        log().error("The login item %@ names no executable", helper.bundlePath());
        return std::nullopt;
    }
    fs::path program = fs::path(helper.bundlePath()) / "Contents" / "MacOS" / *name->stringValue();
    // With an error code a missing or unreadable path makes is_regular_file answer false instead
    // of throwing.
    std::error_code error;
    if (!fs::is_regular_file(program, error) || ::access(program.c_str(), X_OK) != 0) {
        log().error("The login item's executable %@ is missing or not executable", program.string());
        return std::nullopt;
    }
    return program;
}

std::string displayName(const Bundle& helper, const std::string& identifier)
{
    auto name = helper.objectForInfoDictionaryKey("CFBundleName");
    return name && name->stringValue() && !name->stringValue()->empty() ? *name->stringValue() : identifier;
}

bool writeWholeFile(int fd, const std::string& contents)
{
    // write may take fewer bytes than asked, so the loop goes on from the first unwritten byte,
    // and a signal before any byte was written just means another try. The fsync puts the data on
    // disk before the caller renames the file into place.
    size_t written = 0;
    while (written < contents.size()) {
        ssize_t count = ::write(fd, contents.data() + written, contents.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += static_cast<size_t>(count);
    }
    return ::fsync(fd) == 0;
}

// Written to a temporary file beside it and renamed over it, so a reader never sees half an entry.
bool writeAtomically(const fs::path& path, const std::string& contents)
{
    std::error_code error;
    // The error is not looked at here: if the folder is still missing, mkstemp fails and that
    // failure is logged.
    fs::create_directories(path.parent_path(), error);
    // The temporary file lies in the target's own folder because rename cannot cross file systems.
    // mkstemp replaces the six X's in this string in place, so afterwards it holds the real name
    // for the rename and the unlink.
    std::string temporary = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        log().error("Cannot write %@: %@", path.string(), systemError(errno));
        return false;
    }
    // mkstemp creates the file with mode 0600; fchmod sets 0644 whatever the umask is.
    bool written = ::fchmod(fd, 0644) == 0 && writeWholeFile(fd, contents);
    // Saved now, because the close below may overwrite errno.
    int failure = errno;
    // close can still report a write error. It is recorded only if nothing failed earlier, so the
    // log names the first cause.
    if (::close(fd) != 0 && written) {
        written = false;
        failure = errno;
    }
    if (written && ::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    // If written is still true here, the rename failed and errno is its own; otherwise the saved
    // code applies.
    log().error("Cannot write %@: %@", path.string(), systemError(written ? errno : failure));
    ::unlink(temporary.c_str());
    return false;
}

// Returns a descriptor that holds the lock until the caller closes it, or -1. A flock belongs to
// the open file, and each call opens the file anew, so threads of one process shut each other out
// just as processes do. The lock file is left in place: if it were deleted, a waiter could hold
// the old file while a newcomer locks a new one.
int openLocked(const fs::path& path)
{
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        log().error("Cannot open the start lock %@: %@", path.string(), systemError(errno));
        return -1;
    }
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            log().error("Cannot take the start lock %@: %@", path.string(), systemError(errno));
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

// The child is not reaped here: whoever gets the pid must wait for it, as waitUntilServed does.
std::optional<pid_t> spawnInOwnSession(const fs::path& program, const fs::path& logPath)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Sharing one open file in append mode keeps output and errors in the order they were written.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // Descriptors from 3 up are closed in the child, so it holds none of the caller's files or
    // sockets, whether or not they were marked close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawn_file_actions_addchdir_np(&actions, "/");

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    // Blocked and ignored signals survive an exec. The child therefore starts with an empty mask
    // and default actions, whatever the calling thread had set. SIGKILL and SIGSTOP are taken out
    // because their actions cannot be changed.
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string programText = program.string();
    std::vector<char*> arguments { programText.data(), nullptr };
    pid_t pid = 0;
    // posix_spawn returns its error code rather than setting errno. Passing environ gives the
    // helper the caller's HOME and XDG variables.
    int result = ::posix_spawn(&pid, programText.c_str(), &actions, &attributes, arguments.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        log().error("Cannot start the login item %@: %@", programText, systemError(result));
        return std::nullopt;
    }
    return pid;
}

// Real time, not the platform clock: this waits for another process. The started process may end
// at once because another one already holds the service (started at login, say, and not yet
// listening when this looked); then this waits for that one.
void waitUntilServed(const fs::path& socketPath, pid_t pid)
{
    auto deadline = std::chrono::steady_clock::now() + serviceStartTimeout;
    bool ended = false;
    while (!isServed(socketPath)) {
        // WNOHANG gives 0 while the child runs. Once this returns the pid the child has been
        // reaped and its number may be reused, so ended makes sure it is not waited for again.
        if (!ended && ::waitpid(pid, nullptr, WNOHANG) == pid) {
            ended = true;
            log().info("The login item (process %d) ended; waiting for the process that serves %@", static_cast<int>(pid), socketPath.string());
        }
        // Checked after the socket, so at least one look at it happens before giving up. Running
        // out of time is only logged; the caller still reports the helper as started.
        if (std::chrono::steady_clock::now() >= deadline) {
            if (ended)
                log().error("The login item (process %d) ended and nobody serves %@", static_cast<int>(pid), socketPath.string());
            else
                log().error("The login item (process %d) does not serve %@ yet", static_cast<int>(pid), socketPath.string());
            break;
        }
        ::poll(nullptr, 0, 20);
    }
    // The helper is a child of this process; reap it whenever it ends.
    if (!ended)
        std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
}

bool startUnlessServed(const std::string& identifier, const fs::path& program)
{
    auto socketPath = serviceSocketPath(identifier);
    auto stateFolder = xdgFolder("XDG_STATE_HOME", ".local/state");
    if (!socketPath || !stateFolder)
        return false;
    // A first look without the lock: when the service is up already, no folder is created and
    // nobody waits for another caller's start.
    if (isServed(*socketPath))
        return true;
    fs::path folder = *stateFolder / "login-items";
    std::error_code error;
    fs::create_directories(folder, error);
    int lock = openLocked(folder / (identifier + ".lock"));
    if (lock < 0)
        return false;
    bool started = isServed(*socketPath);
    if (!started) {
        // The lock stays held through the wait. Were it released right after the spawn, the next
        // caller could still find the socket silent and start a second helper.
        auto pid = spawnInOwnSession(program, folder / (identifier + ".log"));
        if (pid)
            waitUntilServed(*socketPath, *pid);
        started = pid.has_value();
    }
    ::close(lock);
    return started;
}

} // namespace

LoginItemsXdg::LoginItemsXdg(std::string applicationBundlePath)
    : m_applicationBundlePath(std::move(applicationBundlePath))
{
}

bool LoginItemsXdg::setEnabled(const std::string& identifier, bool enabled)
{
    if (!enabled) {
        log().error("Login items are never disabled; left %@ as it is", identifier);
        return false;
    }
    if (!isFileName(identifier)) {
        log().error("Not a login-item identifier: %@", identifier);
        return false;
    }
    auto helper = helperBundle(identifier);
    auto program = helper ? programPath(*helper) : std::nullopt;
    auto configFolder = xdgFolder("XDG_CONFIG_HOME", ".config");
    // The last check before anything is written, so a missing bundle, executable or config folder
    // leaves the disk untouched.
    if (!program || !configFolder)
        return false;
    DesktopEntry entry { displayName(*helper, identifier), program->string() };
    if (!writeAtomically(*configFolder / "autostart" / (identifier + ".desktop"), entry.text()))
        return false;
    // The entry is in place by now, so even when this answers false the helper stays registered
    // for the next login.
    return startUnlessServed(identifier, *program);
}

std::shared_ptr<Bundle> LoginItemsXdg::helperBundle(const std::string& identifier) const
{
    fs::path folder = fs::path(m_applicationBundlePath) / "Contents" / "Library" / "LoginItems";
    std::vector<fs::path> candidates;
    std::error_code error;
    // With an error code a missing folder gives an empty listing, which ends in the message below.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".app")
            candidates.push_back(entry.path());
    }
    // Directory order is unspecified; sorting makes the same bundle win each time when two carry
    // the identifier.
    std::sort(candidates.begin(), candidates.end());
    for (const auto& candidate : candidates) {
        // The match is on the bundle's own identifier, not on the name of its folder.
        auto bundle = Bundle::atPath(candidate.string());
        if (bundle && bundle->bundleIdentifier() == identifier)
            return bundle;
    }
    log().error("No login item with the identifier %@ in %@", identifier, folder.string());
    return nullptr;
}

} // namespace platform
