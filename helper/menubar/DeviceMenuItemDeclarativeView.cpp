/*
 * Builds a device's menu row from left to right as a list of views, leaving out the parts the
 * device has no value for. The list is put together inside the geometry reader because the icon's
 * height follows the height offered to the row.
 */
#include "helper/menubar/DeviceMenuItemDeclarativeView.h"

#include "framework/images/BatteryImageFactory.h"
#include "framework/model/Device.h"
#include "framework/support/LevelPercentageText.h"
#include "platform/declarative/Views.h"

#include <algorithm>

namespace ampora {

using namespace platform::declarative;

DeviceMenuItemDeclarativeView::DeviceMenuItemDeclarativeView(std::shared_ptr<const Device> device)
    : m_device(std::move(device))
{
}

View DeviceMenuItemDeclarativeView::body() const
{
    // The closure takes its own shared pointer to the device instead of `this`, so it stays valid
    // after the row value is gone.
    return GeometryReader([device = m_device](platform::Size size) {
        std::vector<View> items;
        if (auto icon = device->icon())
            items.push_back(ImageView(std::move(icon)).resizable().padding(2).frame(20, size.height));
        items.push_back(Text(device->deviceName()));
        items.push_back(Spacer());
        // Kept at 16 bits until the clamp below: a level of 300 becomes 255 there, whereas
        // narrowing it here would give 44.
        std::uint16_t level = device->batteryPercentLevel();
        if (level != 0)
            items.push_back(Text(levelPercentageText(level)).lineLimit(1));
        // The glyph takes a byte: a level beyond one (bad input) is held at 255, not wrapped.
        auto glyph = BatteryImageFactory::image(std::uint8_t(std::min<std::uint16_t>(level, 255)), device->isCharging(), false);
        items.push_back(ImageView(std::move(glyph)).frame(38, 20));
        return HStack(VerticalAlignment::center, 4, std::move(items));
    })
        .padding(Edges::horizontal(), 10)
        .foregroundColor(ViewColor::secondary());
}

}
