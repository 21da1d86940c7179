#pragma once

#include "platform/graphics/TextLayout.h"

#include <string_view>

namespace platform::declarative {

// TextLayout::measure, remembered: view trees are made anew for every render, but their texts
// are mostly the same from one render to the next. Per thread, so any thread may measure; the
// memory holds a bounded number of recent measurements.
Size measureText(std::string_view text, const Font& font, const TextOptions& options = {});

} // namespace platform::declarative
