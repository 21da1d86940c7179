#pragma once

#include "extensions/widget/Displayable.h"
#include "platform/dispatch/Clock.h"

namespace ampora {

// The widget's timeline entry: the devices of one reply of the helper, in reply order.
struct SimpleEntry {
    // When the entry was built; shown from then on.
    platform::TimePoint date;
    // Only the placeholder entry; no view reads it.
    bool isPlaceholder = false;
    DisplayableList devices;
    // The helper's reply carried an error: the views show only the failure text.
    bool didFail = false;
};

}
