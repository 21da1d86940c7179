/*
 * Builds the ring cell used by the small grid and the medium row, with or without a percentage.
 */
#include "extensions/widget/DeviceCircularBatteryView.h"

#include "extensions/widget/DeviceProgressCircle.h"
#include "extensions/widget/WidgetStyle.h"
#include "platform/declarative/Views.h"

namespace ampora {

using namespace platform::declarative;

View DeviceCircularBatteryView::body() const
{
    View circle = DeviceProgressCircle { device }.body().aspectRatio(1.0);
    if (!showsPercentage)
        return circle;
    // At 0 % the text is transparent rather than left out, so it still takes its height and
    // neighbouring rings keep equal sizes.
    return VStack(alignment, WidgetStyle::gridSpacing, {
        circle,
        Text(device->percentageText()).font(font).lineLimit(1).opacity(device->opacity()).opacity(device->batteryFraction() > 0 ? 1 : 0),
    }).padding();
}

}
