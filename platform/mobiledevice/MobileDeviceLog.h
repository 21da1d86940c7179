#pragma once

#include "platform/log/LogHandle.h"

namespace platform {

// The log handle of the mobile-device area's own messages (the state of the transport, devices
// that cannot be read).
inline const LogHandle& mobileDeviceLog()
{
    static const LogHandle& log = LogHandle::named("platform", "MobileDevice");
    return log;
}

}
