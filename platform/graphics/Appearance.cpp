/*
 * Answers with the override slot's scheme when it holds one, else with a process-wide atomic that
 * starts as light and keeps the last desktop scheme stored.
 */
#include "platform/graphics/Appearance.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<ColorScheme> s_desktopScheme { ColorScheme::light };

}

ColorScheme Appearance::colorScheme()
{
    if (auto scheme = colorSchemeOverride().get())
        return *scheme;
    return s_desktopScheme.load();
}

void Appearance::setDesktopColorScheme(ColorScheme scheme)
{
    s_desktopScheme.store(scheme);
}

OverrideSlot<std::optional<ColorScheme>>& Appearance::colorSchemeOverride()
{
    static OverrideSlot<std::optional<ColorScheme>> slot;
    return slot;
}

} // namespace platform
