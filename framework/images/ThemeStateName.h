#pragma once

#include <optional>
#include <string>

namespace ampora {

// The name of a control's theme state by index: 0 "Normal", 1 "Rollover", 2 "Pressed",
// 3 "Inactive", 4 "Disabled", 5 "DeeplyPressed"; none for any other index.
std::optional<std::string> themeStateNameForThemeState(long themeState);

} // namespace ampora
