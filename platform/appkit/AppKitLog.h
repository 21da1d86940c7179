#pragma once

#include "platform/log/LogHandle.h"

namespace platform {

// The log handle of the application layer's own messages.
inline const LogHandle& appKitLog()
{
    static const LogHandle& log = LogHandle::named("platform", "AppKit");
    return log;
}

}
