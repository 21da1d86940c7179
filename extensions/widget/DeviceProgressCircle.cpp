/*
 * Translates a device's properties into a ProgressRing, choosing the colour by its fraction: 0.49
 * gives warm red, exactly 0.5 gives green.
 */
#include "extensions/widget/DeviceProgressCircle.h"

#include "extensions/widget/ProgressRing.h"
#include "extensions/widget/WidgetStyle.h"

namespace ampora {

platform::Color DeviceProgressCircle::ringColor() const
{
    return device->batteryFraction() < 0.5 ? WidgetStyle::warmRedColor : WidgetStyle::greenColor;
}

platform::declarative::View DeviceProgressCircle::body() const
{
    return ProgressRing { device->batteryFraction(), ringColor(), device->isCharging(), device->image() }.body();
}

}
