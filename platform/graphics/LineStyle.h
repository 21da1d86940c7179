#pragma once

namespace platform {

// How a stroke ends and how its segments meet.
enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };

} // namespace platform
