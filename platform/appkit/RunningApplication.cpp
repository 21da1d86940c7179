/*
 * Finds the user's processes that run from a given bundle by walking /proc, and lets callers read
 * their environment or kill them. Process numbers can be reused, so each match is pinned by a
 * process file descriptor, opened before anything else is read about it. That descriptor passes to
 * the RunningApplication, which signals through it and closes it when destroyed.
 */
#include "platform/appkit/RunningApplication.h"

#include "platform/appkit/AppKitLog.h"
#include "platform/foundation/Bundle.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

// The whole name must be a positive number that fits pid_t: "123" passes, while "self", "12a" and
// "0" do not, which drops the other entries of /proc.
std::optional<pid_t> processIdentifierOf(const std::string& name)
{
    pid_t pid = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size() || pid <= 0)
        return std::nullopt;
    return pid;
}

std::vector<pid_t> processesOfUser(uid_t user)
{
    std::vector<pid_t> processes;
    std::error_code error;
    // If /proc cannot be opened, the error overload yields an empty range, and so an empty list,
    // instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        auto pid = processIdentifierOf(entry.path().filename().string());
        struct stat status {};
        // A process that ended since the folder was listed fails stat() and is skipped.
        if (pid && stat(entry.path().c_str(), &status) == 0 && status.st_uid == user)
            processes.push_back(*pid);
    }
    std::sort(processes.begin(), processes.end());
    return processes;
}

// The path of the process's executable when it lies in an application bundle (X.app/Contents/MacOS/);
// nullopt when it cannot be read, has been deleted or lies elsewhere.
std::optional<std::string> bundledExecutablePathOf(pid_t pid)
{
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    // Linux adds this suffix to the link's target once the executable has been unlinked.
    if (error || path.string().ends_with(" (deleted)"))
        return std::nullopt;
    auto folder = path.parent_path();
    // Only the two folders above the executable are compared; the bundle itself is looked up later
    // by the caller.
    if (folder.filename() != "MacOS" || folder.parent_path().filename() != "Contents")
        return std::nullopt;
    return path.string();
}

}

std::vector<std::shared_ptr<RunningApplication>> RunningApplication::runningApplicationsWithBundleIdentifier(std::string_view bundleIdentifier)
{
    std::vector<std::shared_ptr<RunningApplication>> applications;
    for (pid_t pid : processesOfUser(getuid())) {
        int processFileDescriptor = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        if (processFileDescriptor < 0)
            continue;
        // Read after the descriptor is held, so the path belongs to the process it refers to.
        auto executablePath = bundledExecutablePathOf(pid);
        auto bundle = executablePath ? Bundle::forExecutablePath(*executablePath) : nullptr;
        auto identifier = bundle ? bundle->bundleIdentifier() : std::nullopt;
        if (!identifier || *identifier != bundleIdentifier) {
            // No RunningApplication owns the descriptor yet, so it would leak if not closed here.
            close(processFileDescriptor);
            continue;
        }
        applications.push_back(std::make_shared<RunningApplication>(pid, processFileDescriptor, *identifier, *executablePath, bundle->bundlePath()));
    }
    return applications;
}

// Takes over the descriptor, so the caller must not close it afterwards.
RunningApplication::RunningApplication(pid_t pid, int processFileDescriptor, std::string bundleIdentifier, std::string executablePath, std::string bundlePath)
    : m_processIdentifier(pid)
    , m_processFileDescriptor(processFileDescriptor)
    , m_bundleIdentifier(std::move(bundleIdentifier))
    , m_executablePath(std::move(executablePath))
    , m_bundlePath(std::move(bundlePath))
{
}

std::optional<std::string> RunningApplication::environmentVariable(std::string_view name) const
{
    std::ifstream file("/proc/" + std::to_string(m_processIdentifier) + "/environ", std::ios::binary);
    if (!file)
        return std::nullopt;
    // Read to the end of the stream because files in /proc report no useful size. The entries are
    // separated by NUL bytes.
    std::string environment((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The process held by the descriptor is still alive after the read, so the number was not
    // reused meanwhile and the file was that process's.
    if (file.bad() || syscall(SYS_pidfd_send_signal, m_processFileDescriptor, 0, nullptr, 0) != 0)
        return std::nullopt;
    size_t start = 0;
    while (start < environment.size()) {
        size_t end = environment.find('\0', start);
        if (end == std::string::npos)
            end = environment.size();
        std::string_view entry(environment.data() + start, end - start);
        // The '=' must follow the name directly. In "AMPORA_SLEEPER_MARK=here=too" the
        // 19-character full name finds it at index 19 and yields "here=too", while
        // "AMPORA_SLEEPER" finds '_' at index 14 and does not match. The size test keeps that
        // index in range, and an empty value gives an empty string, not nullopt.
        if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=')
            return std::string(entry.substr(name.size() + 1));
        start = end + 1;
    }
    return std::nullopt;
}

RunningApplication::~RunningApplication()
{
    close(m_processFileDescriptor);
}

bool RunningApplication::forceTerminate()
{
    // True means the signal was sent; the call does not wait for the process to end.
    if (syscall(SYS_pidfd_send_signal, m_processFileDescriptor, SIGKILL, nullptr, 0) == 0)
        return true;
    appKitLog().error("cannot terminate process %d (%@): %s", m_processIdentifier, m_bundleIdentifier, strerror(errno));
    return false;
}

}
