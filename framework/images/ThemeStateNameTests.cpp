/*
 * Checks the index-to-name table at its valid indexes and just outside both ends.
 */
#include "framework/images/ThemeStateName.h"

#include <gtest/gtest.h>

namespace ampora {
namespace {

TEST(ThemeStateName, NamesTheSixStatesAndNothingElse)
{
    // With a 64-bit long, 1L << 40 has all low 32 bits zero, so an index cut to 32 bits would
    // wrongly give "Normal".
    const std::pair<long, std::optional<std::string>> cases[] = {
        { 0, "Normal" }, { 1, "Rollover" }, { 2, "Pressed" }, { 3, "Inactive" }, { 4, "Disabled" },
        { 5, "DeeplyPressed" }, { 6, std::nullopt }, { -1, std::nullopt }, { 1L << 40, std::nullopt },
    };
    for (const auto& [state, name] : cases) {
        SCOPED_TRACE(state);
        EXPECT_EQ(themeStateNameForThemeState(state), name);
    }
}

} // namespace
} // namespace ampora
