#pragma once

#include "extensions/widget/DisplayableDevice.h"

namespace ampora {

// A blank slot of a widget layout: named "EmptyDevice", at 0.0, not charging, no picture, drawn
// fully transparent. Each one has a new identifier (a fresh UUID), so slots never repeat one.
class EmptyDevice final : public DisplayableDevice {
public:
    EmptyDevice();

    double opacity() const override { return 0.0; }
    bool isEmpty() const override { return true; }
};

}
