/*
 * Turns seconds into whole nanoseconds and takes both clock readings from the shared TimerService.
 */
#include "platform/dispatch/Clock.h"

#include "platform/dispatch/TimerService.h"

#include <cmath>

namespace platform {

Duration seconds(double s)
{
    if (std::isnan(s))
        return Duration::zero();
    const double nanoseconds = std::round(s * 1e9);
    // Duration::max() becomes 2^63 as a double, one more than it holds, so >= is needed to keep
    // 2^63 itself from overflowing the cast.
    if (nanoseconds >= static_cast<double>(Duration::max().count()))
        return Duration::max();
    if (nanoseconds <= static_cast<double>(Duration::min().count()))
        return Duration::min();
    return Duration(static_cast<Duration::rep>(nanoseconds));
}

TimePoint Clock::now()
{
    return TimerService::shared().now();
}

Duration Clock::sinceBoot()
{
    return TimerService::shared().sinceBoot();
}

}
