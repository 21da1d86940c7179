#pragma once

#include "platform/log/LogHandle.h"

namespace platform {

// The log handle of the widget host and the reloads.
inline const LogHandle& widgetKitLog()
{
    static const LogHandle& log = LogHandle::named("platform", "WidgetKit");
    return log;
}

}
