#pragma once

#include "platform/widgetkit/TimelineReloadPolicy.h"

#include <vector>

namespace platform {

// What a timeline provider answers: entries in date order (each shown from its `date` on, a
// TimePoint of the platform clock) and when to ask again. A value type.
//
//     completion(Timeline<SimpleEntry> { { entry }, TimelineReloadPolicy::after(Clock::now() + seconds(60)) });
template<typename Entry>
struct Timeline {
    std::vector<Entry> entries;
    TimelineReloadPolicy policy;
};

} // namespace platform
