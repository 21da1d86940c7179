#pragma once

#include <chrono>

namespace platform {

// Every deadline in the process is a TimePoint of Clock: the monotonic clock in a product, the mock
// clock while a TestEnvironment exists (then time moves only when the test advances it).
using Duration = std::chrono::nanoseconds;
using TimePoint = std::chrono::time_point<std::chrono::steady_clock, Duration>;

// `s` seconds, rounded to the nearest nanosecond: seconds(0.5). NaN gives zero; values beyond the
// range of Duration are clamped to it.
Duration seconds(double s);

class Clock {
public:
    // Any thread.
    static TimePoint now();
    // Time since boot counting the time the system spent suspended (CLOCK_BOOTTIME), for "how long
    // ago" in the user's terms; now() stands still during suspend. With the mock clock: mock time
    // plus what the test spent suspended (TestEnvironment::suspendFor). Any thread.
    static Duration sinceBoot();
};

}
