#pragma once

#include "platform/base/ScopedOverride.h"

#include <optional>

namespace platform {

enum class ColorScheme { light, dark };

// The colour scheme that system colours (SystemColors) resolve in: a test's override, else the
// desktop's scheme as the application layer read it at launch (DesktopColorScheme), else light.
//
//     ScopedOverride dark(Appearance::colorSchemeOverride(), std::optional(ColorScheme::dark));
//
// Any thread.
class Appearance {
public:
    static ColorScheme colorScheme();
    static void setDesktopColorScheme(ColorScheme scheme);
    static OverrideSlot<std::optional<ColorScheme>>& colorSchemeOverride();
};

} // namespace platform
