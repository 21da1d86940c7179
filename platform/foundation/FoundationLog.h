#pragma once

#include "platform/log/LogHandle.h"

namespace platform {

// The log handle of the foundation area's own messages (malformed resource files and the like).
inline const LogHandle& foundationLog()
{
    static const LogHandle& log = LogHandle::named("platform", "Foundation");
    return log;
}

} // namespace platform
