#pragma once

#include "platform/log/LogHandle.h"

namespace platform {

// The log handle of the foundation area's own messages (malformed resource files and the like).
inline const LogHandle& foundationLog()
{
    static const LogHandle handle("platform", "Foundation");
    return handle;
}

} // namespace platform
