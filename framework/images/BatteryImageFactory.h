#pragma once

#include "platform/graphics/Image.h"

#include <cstdint>
#include <memory>

namespace ampora {

// Makes the battery glyph shown beside every charge level: a 26 × 12 pt template image, an
// outlined body (23 pt) whose inner bar is as long as the level, a 1 pt gap and the terminal
// (2 pt), with an optional charging bolt or plug in the middle cut out of the body around it.
// Before the 11.0 system generation the glyph is the system's own battery image for the level
// (ProductCentral::batteryImage), whatever the flags.
//
// Thread-safe; each call makes new image objects, drawn whenever their user draws them.
class BatteryImageFactory {
public:
    BatteryImageFactory() = delete;

    // The glyph for `level` percent (0-100 by contract; not clamped: a longer bar is cut at the
    // body's edge), a short dash for 0. The bolt wins when both flags are set. Falls back to the
    // stop-progress template image when the glyph cannot be made. Always a template; never none.
    static std::shared_ptr<platform::Image> image(std::uint8_t level, bool showBolt, bool showPlug);
};

} // namespace ampora
