#pragma once

#include "framework/catalogue/AllCases.h"
#include "framework/support/RawValue.h"
#include "platform/graphics/Image.h"

#include <memory>

namespace ampora {

// The six parts the battery glyph is drawn from (BatteryImageFactory); the widget's charging
// rings also use `bolt` and `boltMask`. Sizes in points at screen scales 1 and 2:
// outline 23 × 12, cap 2 × 12, the bolt, plug and their masks 11 × 14. All ink is black; only
// the opacity carries the shape.
enum class BatteryComponent : int {
    outline = 0,  // the body: a rounded rectangle stroked 1 pt wide, 50 % black, empty inside
    cap = 1,      // the terminal nub at the left edge, 60 % black
    bolt = 2,     // the charging bolt
    boltMask = 3, // the bolt widened by about 1 pt on every side
    plug = 4,     // the power plug
    plugMask = 5, // the plug widened by about 1 pt on every side
};

// The case for 0-5, none otherwise.
template<>
std::optional<BatteryComponent> fromRawValue<BatteryComponent>(int rawValue);
// The six cases in raw-value order.
template<>
std::span<const BatteryComponent> allCases<BatteryComponent>();

// The part's picture as a template image: the 2x artwork on screens of factor 2 or more, else
// the 1x one, sized in points as its pixels divided by the main screen's backing scale factor
// (read at the first cache miss of the process, 1.0 without a main screen, never again). The
// same object while it stays cached; callers must not change it. None when the artwork cannot
// be decoded (logged "nil image for component: <raw value>" on the framework log; nothing is
// cached, so the next request tries again).
//
// Thread-safe.
std::shared_ptr<platform::Image> image(BatteryComponent component);

// Tests only: forgets the cached parts and the scale factor, as in a new process.
void resetBatteryComponentImagesForTesting();

} // namespace ampora
