#pragma once

#include "extensions/widget/SimpleEntry.h"
#include "platform/declarative/View.h"
#include "platform/widgetkit/WidgetFamilies.h"

namespace ampora {

// The content of one family: the failure text, or the family's layout of its slots. A value; any
// thread.
struct AmporaWidgetFamilyView {
    // A ring's layout when the small family shows a single device.
    static constexpr double singleDevicePercentageSize = 36;
    static constexpr double listRowMaximumHeight = 44;
    static constexpr double listDividerInset = 44;

    platform::WidgetFamily family = platform::WidgetFamily::systemSmall;
    SimpleEntry entry;

    // The items a family shows: large, the first six devices and blank slots up to six; small with
    // exactly one device, that device; otherwise the first four and blank slots up to four. Blank
    // slots are new EmptyDevice objects every time.
    DisplayableList slotDevices(platform::WidgetFamily family) const;
    platform::declarative::View familyContent() const;
    platform::declarative::View body() const { return familyContent(); }
};

}
