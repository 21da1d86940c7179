/*
 * Checks the formatter against a table of intervals with hours and minutes allowed, then with
 * other unit masks, comparing the whole optional so that a missing text fails as well.
 */
#include "platform/foundation/DateComponentsFormatter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace platform {
namespace {

TEST(DateComponentsFormatter, AbbreviatedHoursAndMinutes)
{
    DateComponentsFormatter formatter;
    formatter.setAllowedUnits(DateComponentsFormatter::hour | DateComponentsFormatter::minute);
    formatter.setUnitsStyle(DateComponentsFormatter::UnitsStyle::abbreviated);
    // 59 and 7559 show that leftover seconds are cut, not rounded: 7559 is 2 hours, 5 minutes and
    // 59 seconds.
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {
        { 7500, "2h 5m" }, { 3600, "1h" }, { 300, "5m" }, { 0, "0m" }, { 59, "0m" }, { 7559, "2h 5m" }, { -7500, "-2h 5m" }, { 360000, "100h" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(formatter.stringFromTimeInterval(c.seconds), c.text);
    }
    EXPECT_EQ(formatter.stringFromTimeInterval(NAN), std::nullopt);
    EXPECT_EQ(formatter.stringFromTimeInterval(INFINITY), std::nullopt);
}

TEST(DateComponentsFormatter, OnlyTheAllowedUnitsAppear)
{
    DateComponentsFormatter formatter;
    formatter.setAllowedUnits(DateComponentsFormatter::minute);
    // Without hours the minutes run past 59: 7500 / 60 is 125.
    EXPECT_EQ(formatter.stringFromTimeInterval(7500), "125m");
    formatter.setAllowedUnits(0);
    EXPECT_EQ(formatter.stringFromTimeInterval(7500), std::nullopt);
}

} // namespace
} // namespace platform
