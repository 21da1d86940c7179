/*
 * Turns a theme state index into its name through a fixed table.
 */
#include "framework/images/ThemeStateName.h"

#include <array>
#include <string_view>

namespace ampora {

std::optional<std::string> themeStateNameForThemeState(long themeState)
{
    static constexpr std::array<std::string_view, 6> names { "Normal", "Rollover", "Pressed", "Inactive", "Disabled", "DeeplyPressed" };
    // The size is cast to long to keep the comparison signed; -1 and 6 both yield nothing.
    if (themeState < 0 || themeState >= long(names.size()))
        return std::nullopt;
    return std::string(names[themeState]);
}

} // namespace ampora
