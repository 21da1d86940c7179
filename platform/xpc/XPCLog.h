#pragma once

#include "platform/log/LogHandle.h"

namespace platform {

// The log handle of the XPC layer's own messages (refused peers, bad frames, cut-off connections).
inline const LogHandle& xpcLog()
{
    static const LogHandle handle("platform", "XPC");
    return handle;
}

} // namespace platform
