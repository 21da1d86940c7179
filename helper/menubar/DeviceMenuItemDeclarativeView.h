#pragma once

#include "platform/declarative/View.h"

#include <memory>

namespace ampora {

class Device;

// The status menu's row for one device (11.0 generation): inside a geometry reader, a horizontal
// stack, centred vertically, 4 points apart, of the device's icon (resizable, padded by 2, 20
// points wide and as high as the row), its name, a spacer, its level ("80%", one line; left out at
// level 0) and its battery glyph (with the bolt while charging) centred in 38 × 20 points; the
// reader is padded by 10 points left and right, and everything takes the secondary colour.
// A value; its body is evaluated on the main thread.
class DeviceMenuItemDeclarativeView {
public:
    explicit DeviceMenuItemDeclarativeView(std::shared_ptr<const Device> device);

    platform::declarative::View body() const;

private:
    std::shared_ptr<const Device> m_device;
};

}
