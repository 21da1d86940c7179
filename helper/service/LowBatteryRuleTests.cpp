/*
 * Checks the conversion of a percentage to a threshold at its edges: 65535.9 still drops to 65535,
 * while 65536 and -0.5 already fall back to 20.
 */
#include "helper/service/LowBatteryRule.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace ampora {
namespace {

TEST(LowBatteryRule, NotificationThreshold)
{
    const std::pair<double, uint16_t> cases[] = {
        { 20.0, 20 }, { 20.9, 20 }, { 0.0, 0 }, { 0.5, 0 }, { 65535.0, 65535 }, { 65535.9, 65535 },
        { 65536.0, 20 }, { -0.5, 20 }, { std::nan(""), 20 }, { -std::numeric_limits<double>::infinity(), 20 },
    };
    for (const auto& [percentage, threshold] : cases) {
        SCOPED_TRACE(percentage);
        EXPECT_EQ(LowBatteryRule::notificationThreshold(percentage), threshold);
    }
}

}
}
