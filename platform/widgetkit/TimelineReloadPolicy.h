#pragma once

#include "platform/dispatch/Clock.h"

namespace platform {

// When the host asks a timeline provider for the next timeline: once the last entry's date has
// come (atEnd), once `date` has come (after), or only when a reload is requested (never). Dates
// are on the platform clock (Clock::now()). A value type.
struct TimelineReloadPolicy {
    enum class Kind { atEnd, after, never };

    Kind kind = Kind::atEnd;
    TimePoint date {};

    static TimelineReloadPolicy atEnd() { return { Kind::atEnd, {} }; }
    static TimelineReloadPolicy after(TimePoint date) { return { Kind::after, date }; }
    static TimelineReloadPolicy never() { return { Kind::never, {} }; }

    friend bool operator==(const TimelineReloadPolicy&, const TimelineReloadPolicy&) = default;
};

} // namespace platform
