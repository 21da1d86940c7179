#pragma once

#include "platform/log/LogHandle.h"

namespace platform {

// The log handle of the XPC layer's own messages (refused peers, bad frames, cut-off connections).
inline const LogHandle& xpcLog()
{
    static const LogHandle& log = LogHandle::named("platform", "XPC");
    return log;
}

} // namespace platform
