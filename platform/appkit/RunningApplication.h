#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace platform {

// A running process of the calling user whose executable lies in an application bundle.
//
//     for (auto& running : platform::RunningApplication::runningApplicationsWithBundleIdentifier(id))
//         running->forceTerminate();
//
// The object holds a process file descriptor taken when it was listed, so forceTerminate() reaches
// that process and never a later one that reuses its number. Any thread.
class RunningApplication {
public:
    // The user's processes whose executable's bundle (Bundle::forExecutablePath) has this
    // identifier, in ascending process-identifier order. Processes that end while being listed, or
    // that cannot be inspected, are left out.
    static std::vector<std::shared_ptr<RunningApplication>> runningApplicationsWithBundleIdentifier(std::string_view bundleIdentifier);

    ~RunningApplication();
    RunningApplication(const RunningApplication&) = delete;
    RunningApplication& operator=(const RunningApplication&) = delete;

    pid_t processIdentifier() const { return m_processIdentifier; }
    const std::string& bundleIdentifier() const { return m_bundleIdentifier; }
    const std::string& executablePath() const { return m_executablePath; }
    // The folder of the bundle the executable lies in (its bundle URL's path).
    const std::string& bundlePath() const { return m_bundlePath; }

    // The value of one of the process's environment variables as it was started (nullopt when it
    // has none of that name or the process cannot be read any more).
    std::optional<std::string> environmentVariable(std::string_view name) const;

    // Sends SIGKILL; false (logged) when the process has already ended or cannot be signalled.
    bool forceTerminate();

    RunningApplication(pid_t, int processFileDescriptor, std::string bundleIdentifier, std::string executablePath, std::string bundlePath);

private:
    pid_t m_processIdentifier;
    int m_processFileDescriptor;
    std::string m_bundleIdentifier;
    std::string m_executablePath;
    std::string m_bundlePath;
};

}
