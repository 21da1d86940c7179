#pragma once

#include "platform/testsupport/ChildProcess.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <memory>
#include <string>

namespace platform {

// A message-bus daemon of a test's own, on a socket in a temporary folder, with the tests' bus
// configuration (PrivateBus.conf: anyone may own any name). Point DBUS_SYSTEM_BUS_ADDRESS or
// DBUS_SESSION_BUS_ADDRESS at address() to make it the process's bus. Throws when the daemon does
// not start. Tests only; use from one thread.
class PrivateBusDaemon {
public:
    PrivateBusDaemon();
    ~PrivateBusDaemon();

    const std::string& address() const { return m_address; }
    // Ends the daemon now: every connection to it closes.
    void stop() { m_daemon.reset(); }

private:
    TemporaryDirectory m_folder;
    std::unique_ptr<ChildProcess> m_daemon;
    std::string m_address;
};

}
