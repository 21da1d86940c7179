#pragma once

#include <string>
#include <sys/types.h>

namespace platform {

// A private session bus for a test: starts `dbus-daemon --session`, points
// DBUS_SESSION_BUS_ADDRESS at it while the object lives (restoring the previous value) and stops the
// daemon when it goes. Throws std::runtime_error with the reason when the daemon does not start.
// Tests only; one thread.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    const std::string& address() const { return m_address; }

private:
    pid_t m_daemon = -1;
    std::string m_address;
    std::string m_previousAddress;
    bool m_hadPreviousAddress = false;
};

} // namespace platform
