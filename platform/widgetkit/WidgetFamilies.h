#pragma once

#include "platform/declarative/Environment.h"
#include "platform/graphics/Size.h"

#include <optional>
#include <string_view>
#include <vector>

namespace platform {

using WidgetFamily = declarative::WidgetFamily;

// The one table of what this platform makes of each widget family: its name (settings, the
// command line) and the size of its window in points.
//
//     small    "small"    170 × 170
//     medium   "medium"   364 × 170
//     large    "large"    364 × 382
//
// Any thread.
struct WidgetFamilies {
    // small, medium and large: the families a configuration supports unless it names others.
    static const std::vector<WidgetFamily>& defaultFamilies();
    static Size size(WidgetFamily family);
    static std::string_view name(WidgetFamily family);
    static std::optional<WidgetFamily> fromName(std::string_view name);
};

} // namespace platform
