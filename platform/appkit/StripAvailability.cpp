/*
 * Answers from the override slot while it holds a value, and otherwise counts every window system
 * not named "offscreen" as able to show strips.
 */
#include "platform/appkit/StripAvailability.h"

#include "platform/appkit/WindowSystem.h"

namespace platform {

OverrideSlot<std::optional<bool>>& StripAvailability::availableOverride()
{
    static OverrideSlot<std::optional<bool>> slot;
    return slot;
}

bool StripAvailability::isStripAvailable()
{
    if (auto available = availableOverride().get())
        return *available;
    return WindowSystem::shared()->name() != "offscreen";
}

} // namespace platform
