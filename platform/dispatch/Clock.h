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
};

}
