/*
 * Finds the main screen's scale factor from the override if one is held, otherwise from the
 * environment, which is read again on each call.
 */
#include "platform/graphics/Screen.h"

#include <cstdlib>

namespace platform {

namespace {

double factorFromEnvironment()
{
    const char* text = std::getenv("GDK_SCALE");
    if (!text || !*text)
        return 1.0;
    char* end = nullptr;
    double factor = std::strtod(text, &end);
    // The whole text must be a number: "2x" stops at the x and gives 1.0, as does 9.
    return (*end == '\0' && factor > 0 && factor <= 8) ? factor : 1.0;
}

} // namespace

std::optional<double> Screen::mainBackingScaleFactor()
{
    if (auto screen = mainScreenOverride().get())
        return screen->backingScaleFactor;
    return factorFromEnvironment();
}

OverrideSlot<std::optional<Screen::MainScreen>>& Screen::mainScreenOverride()
{
    static auto* slot = new OverrideSlot<std::optional<MainScreen>>; // kept for the process's life
    return *slot;
}

} // namespace platform
