#pragma once

#include "platform/base/ScopedOverride.h"

#include <optional>

namespace platform {

// Whether this session can show a strip window (WindowKind::strip) to the user: true when the
// window system of the process shows windows on a display (X11), false offscreen. The settings
// that turn a strip on are offered only where it can be seen.
//
//     ScopedOverride available(StripAvailability::availableOverride(), std::optional(true));
//
// Main thread only (it may choose the window system).
class StripAvailability {
public:
    static bool isStripAvailable();
    static OverrideSlot<std::optional<bool>>& availableOverride();
};

} // namespace platform
