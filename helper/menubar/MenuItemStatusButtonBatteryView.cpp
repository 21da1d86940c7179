/*
 * Builds the status button's content from two observers, one for the Mac's battery and one for the
 * percentage setting. body() reads both anew at each evaluation, and observedObjects() names the
 * same two, so a change in either can lead to a new rendering.
 */
#include "helper/menubar/MenuItemStatusButtonBatteryView.h"

#include "framework/support/LevelPercentageText.h"
#include "helper/menubar/BatteryShowPercentageObserver.h"
#include "helper/menubar/MacDeviceObserver.h"
#include "platform/declarative/Views.h"

namespace ampora {

using namespace platform::declarative;

MenuItemStatusButtonBatteryView::MenuItemStatusButtonBatteryView(std::shared_ptr<MacDeviceObserver> deviceObserver,
    std::shared_ptr<BatteryShowPercentageObserver> batteryShowPercentageObserver)
    : m_deviceObserver(std::move(deviceObserver))
    , m_batteryShowPercentageObserver(std::move(batteryShowPercentageObserver))
{
}

View MenuItemStatusButtonBatteryView::body() const
{
    // The device is used without a null test below, so the observer must hold one by the time the
    // body is evaluated.
    const auto& device = m_deviceObserver->device.get();
    std::vector<View> items;
    // The level goes in before the glyph because the stack keeps the order of the vector.
    if (m_batteryShowPercentageObserver->shouldShowBatteryPercentage) {
        items.push_back(Text(levelPercentageText(device->batteryPercentLevel()))
                            .font(platform::Font::preferredFont(platform::TextStyle::subheadline))
                            .minimumScaleFactor(0.3));
    }
    // Without a glyph the stack holds the level alone, or nothing when the percentage is off too.
    if (auto icon = device->batteryIcon())
        items.push_back(ImageView(std::move(icon)));
    return HStack(VerticalAlignment::center, 4, std::move(items));
}

std::vector<std::shared_ptr<ObservableObject>> MenuItemStatusButtonBatteryView::observedObjects() const
{
    return { m_deviceObserver, m_batteryShowPercentageObserver };
}

}
