#pragma once

#include "platform/log/LogHandle.h"

namespace platform {

// The log handle of the XPC layer's own messages (refused peers, bad frames, cut-off connections).
inline const LogHandle& xpcLog()
{
    // Never destroyed: connection threads may still log while the process exits.
    static const LogHandle& handle = *new LogHandle("platform", "XPC");
    return handle;
}

} // namespace platform
