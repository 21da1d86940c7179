/*
 * Builds the daemon member first, because the variable takes its address.
 */
#include "platform/testsupport/PrivateSessionBus.h"

namespace platform {

PrivateSessionBus::PrivateSessionBus()
    : m_address("DBUS_SESSION_BUS_ADDRESS", m_daemon.address())
{
}

} // namespace platform
