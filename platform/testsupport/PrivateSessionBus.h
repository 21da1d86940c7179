#pragma once

#include "platform/testsupport/PrivateBusDaemon.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"

#include <string>

namespace platform {

// A private session bus for a test: a PrivateBusDaemon with DBUS_SESSION_BUS_ADDRESS pointed at it
// while the object lives (the previous value is restored). Throws std::runtime_error with the
// reason when the daemon does not start. Tests only; one thread.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    const std::string& address() const { return m_daemon.address(); }

private:
    PrivateBusDaemon m_daemon;
    ScopedEnvironmentVariable m_address;
};

} // namespace platform
