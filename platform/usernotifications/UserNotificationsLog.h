#pragma once

#include "platform/log/LogHandle.h"

namespace platform {

// The log handle of the notification layer's own messages, and of notifications shown in the log.
inline const LogHandle& userNotificationsLog()
{
    static const LogHandle& log = LogHandle::named("platform", "UserNotifications");
    return log;
}

}
