#pragma once

#include "platform/log/LogHandle.h"

namespace platform {

// The log handle of the login-item layer's own messages.
inline const LogHandle& serviceManagementLog()
{
    static const LogHandle& log = LogHandle::named("platform", "ServiceManagement");
    return log;
}

} // namespace platform
