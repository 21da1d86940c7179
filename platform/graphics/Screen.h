#pragma once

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

    // Makes the main screen have `factor`, or, with no value, makes there be no main screen.
    static void setMainScreenForTesting(std::optional<double> factor);
    // Back to the default main screen (environment or 1.0).
    static void resetMainScreenForTesting();
};

} // namespace platform
