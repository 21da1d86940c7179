/*
 * Starts dbus-daemon on a socket in the temporary folder and takes the first line it prints as the
 * bus address.
 */
#include "platform/testsupport/PrivateBusDaemon.h"

#include <stdexcept>

namespace platform {

PrivateBusDaemon::PrivateBusDaemon()
{
    const std::string socket = "unix:path=" + (m_folder.path() / "bus").string();
    m_daemon = std::make_unique<ChildProcess>(std::vector<std::string> {
        "/usr/bin/dbus-daemon", "--config-file=" PRIVATE_BUS_CONFIG, "--nofork", "--nosyslog", "--print-address=1", "--address=" + socket });
    // Waits at most 10 seconds; a timeout, the end of output or a line without the `unix:` prefix
    // counts as a failed start.
    auto printed = m_daemon->readLine(std::chrono::seconds(10));
    if (!printed || printed->rfind("unix:", 0) != 0)
        throw std::runtime_error("the test's dbus-daemon did not start (is the dbus-daemon package installed?)");
    m_address = *printed;
}

PrivateBusDaemon::~PrivateBusDaemon() = default;

}
