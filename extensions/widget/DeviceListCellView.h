#pragma once

#include "extensions/widget/Displayable.h"
#include "platform/declarative/View.h"

namespace ampora {

// A list row of the large widget: picture, name, percentage (none for 0 %) and battery glyph
// (none for a blank slot). A value; any thread.
struct DeviceListCellView {
    static constexpr double imageMaximumWidth = 20;

    std::shared_ptr<const Displayable> device;

    platform::declarative::View body() const;
};

}
