#include "platform/testsupport/PrivateSessionBus.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

PrivateSessionBus::PrivateSessionBus()
{
    int ends[2];
    if (pipe(ends) != 0)
        throw std::runtime_error("cannot make a pipe for dbus-daemon");
    m_daemon = fork();
    if (m_daemon < 0)
        throw std::runtime_error("cannot fork for dbus-daemon");
    if (m_daemon == 0) {
        dup2(ends[1], STDOUT_FILENO);
        close(ends[0]);
        close(ends[1]);
        if (!freopen("/dev/null", "w", stderr))
            _exit(126);
        execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1", nullptr);
        _exit(127);
    }
    close(ends[1]);
    FILE* output = fdopen(ends[0], "r");
    char line[512] = {};
    const bool started = output && fgets(line, sizeof line, output);
    if (output)
        fclose(output);
    if (!started) {
        kill(m_daemon, SIGTERM);
        waitpid(m_daemon, nullptr, 0);
        throw std::runtime_error("dbus-daemon did not start (is the dbus-daemon package installed?)");
    }
    m_address.assign(line, strcspn(line, "\n"));
    if (const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        m_hadPreviousAddress = true;
        m_previousAddress = previous;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (m_hadPreviousAddress)
        setenv("DBUS_SESSION_BUS_ADDRESS", m_previousAddress.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    kill(m_daemon, SIGTERM);
    waitpid(m_daemon, nullptr, 0);
}

} // namespace platform
