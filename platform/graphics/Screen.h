#pragma once

#include "platform/base/ScopedOverride.h"

#include <optional>

namespace platform {

// The main screen, as far as drawing needs it: its backing scale factor (pixels per point).
// By default there is a main screen of factor 1.0, or of the factor in the environment variable
// GDK_SCALE (a positive number) when it is set. Tests can set a factor or "no main screen".
//
// Thread-safe.
class Screen {
public:
    // The main screen's backing scale factor; none when there is no main screen.
    static std::optional<double> mainBackingScaleFactor();

    // What a test makes the main screen: one of `backingScaleFactor`, or, with no value, none.
    struct MainScreen {
        std::optional<double> backingScaleFactor;
    };
    // While a test holds an override, the main screen it sets; otherwise the default one.
    static OverrideSlot<std::optional<MainScreen>>& mainScreenOverride();
};

} // namespace platform
