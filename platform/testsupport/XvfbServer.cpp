/*
 * Spawns Xvfb with the write end of a pipe as its descriptor 3 and reads from the other end the
 * display number that becomes the display name. Waiting for that number is also the wait for the
 * server to be ready. A start that fails after the spawn goes through fail, which ends the child
 * itself, because an object whose constructor throws never has its destructor run.
 */
#include "platform/testsupport/XvfbServer.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform {

namespace {

constexpr int displayFileDescriptor = 3;

// Gives an empty string when the log cannot be opened, so fail can still report its reason.
std::string logText(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}

XvfbServer::XvfbServer(int pixelsWide, int pixelsHigh, std::chrono::milliseconds startTimeout)
{
    int display[2];
    if (::pipe2(display, O_CLOEXEC) != 0)
        throw std::runtime_error("XvfbServer: cannot make a pipe");
    std::string log = (m_folder.path() / "Xvfb.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Must follow the opening of standard output, so that errors land in the same log.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // The duplicate on descriptor 3 survives the exec, while the pipe's other descriptors close
    // there through O_CLOEXEC.
    posix_spawn_file_actions_adddup2(&actions, display[1], displayFileDescriptor);
    posix_spawn_file_actions_addchdir_np(&actions, m_folder.path().c_str());
    std::string screen = std::to_string(pixelsWide) + "x" + std::to_string(pixelsHigh) + "x24";
    std::vector<std::string> arguments { "Xvfb", "-displayfd", std::to_string(displayFileDescriptor),
        "-screen", "0", screen, "-nolisten", "tcp", "-noreset" };
    // These pointers lead into the strings of `arguments`, which must stay unchanged until the
    // spawn.
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int error = ::posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(display[1]);
    if (error != 0) {
        ::close(display[0]);
        m_pid = -1;
        throw std::runtime_error(std::string("XvfbServer: cannot run Xvfb (") + std::strerror(error)
            + "); install the Debian package xvfb (scripts/install-deps does)");
    }
    try {
        m_displayName = ":" + readDisplayNumber(display[0], startTimeout);
    } catch (...) {
        ::close(display[0]);
        throw;
    }
    ::close(display[0]);
}

XvfbServer::~XvfbServer()
{
    stop();
}

void XvfbServer::stop()
{
    // Makes a repeated stop harmless, and keeps kill from being called with -1, which would signal
    // every process this one may signal.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

std::string XvfbServer::readDisplayNumber(int fd, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string text;
    // The number may arrive in pieces: `9` followed by `9` and a newline still gives 99.
    while (text.find('\n') == std::string::npos) {
        // Worked out anew each round, so interrupted and partial reads all count against one
        // deadline.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd polled { fd, POLLIN, 0 };
        if (left.count() <= 0 || ::poll(&polled, 1, static_cast<int>(left.count())) == 0)
            fail("no display number within " + std::to_string(timeout.count()) + " ms");
        char buffer[32];
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        // The end of the pipe shows here because the constructor closed its own copy of the write
        // end; otherwise a child that exited would look merely slow until the deadline.
        if (count <= 0)
            fail("it exited before it was ready");
        text.append(buffer, count);
    }
    text.erase(text.find('\n'));
    // An empty line is refused too, as it would make the display name a bare colon.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        fail("it printed \"" + text + "\" instead of a display number");
    return text;
}

void XvfbServer::fail(const std::string& reason)
{
    // Ending the child and waiting for it comes first, so that what it wrote is in the log before
    // the log is read.
    stop();
    throw std::runtime_error("XvfbServer: Xvfb did not start: " + reason + "; its output:\n"
        + logText(m_folder.path() / "Xvfb.log"));
}

}
