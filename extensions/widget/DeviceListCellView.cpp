/*
 * Lays out one list row from a device's properties, sizing the picture from the row's height; a
 * blank slot keeps its transparent texts but gets no battery glyph.
 */
#include "extensions/widget/DeviceListCellView.h"

#include "framework/images/BatteryImageFactory.h"
#include "platform/declarative/Views.h"

#include <cmath>

namespace ampora {

using namespace platform::declarative;

View DeviceListCellView::body() const
{
    return GeometryReader([device = device](platform::Size size) {
        std::vector<View> row;
        if (auto image = device->image())
            row.push_back(ImageView(image).resizable().aspectRatio().frame(FlexibleFrame { .maxWidth = imageMaximumWidth }).frame(std::nullopt, 1.5 * size.height));
        row.push_back(Text(device->name()).opacity(device->opacity()));
        row.push_back(Spacer());
        row.push_back(Text(device->percentageText()).lineLimit(1).opacity(device->opacity()).opacity(device->batteryFraction() > 0 ? 1 : 0));
        if (!device->isEmpty()) {
            // Rounding matters because 0.29 * 100 comes out just below 29 in binary floating
            // point, and a bare cast would pick the glyph for 28.
            auto level = static_cast<std::uint8_t>(std::lround(device->batteryFraction() * 100));
            row.push_back(ImageView(BatteryImageFactory::image(level, device->isCharging(), false)).colorMultiply(platform::Color::white(0.7)));
        }
        return HStack(std::move(row));
    }).padding();
}

}
