/*
 * Fills a row whose object and outlets come from an interface file. awakeFromNib() calls update(),
 * which copies the device's values into the outlets and can be called again after a change. The
 * battery glyph and the charging mark are not shown as images: each becomes the mask of a layer
 * with a plain grey background, so the grey appears in the shape of the picture.
 */
#include "helper/menubar/LegacyDeviceMenuItemView.h"

#include "framework/images/BatteryImageFactory.h"
#include "framework/model/Device.h"
#include "framework/support/LevelPercentageText.h"
#include "helper/menubar/BatteryMaskLayer.h"
#include "helper/views/DeviceViewOutlets.h"
#include "platform/appkit/ImageView.h"
#include "platform/appkit/InterfaceClassRegistry.h"
#include "platform/appkit/Layer.h"
#include "platform/appkit/TextField.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/graphics/BitmapImageRep.h"
#include "platform/graphics/ColorControlsFilter.h"
#include "platform/graphics/Image.h"

#include <algorithm>

namespace ampora {

namespace {

constexpr platform::Color glyphColor = platform::Color::grey(0.7, 1.0);

// The icon's first bitmap, else its pixels as its PNG data gives them.
std::optional<platform::Bitmap> iconBitmap(const platform::Image& icon)
{
    // The first bitmap wins whatever its size. The result is empty when there is none and the PNG
    // data cannot be read either.
    for (const auto& representation : icon.representations()) {
        if (auto bitmap = dynamic_cast<const platform::BitmapImageRep*>(representation.get()))
            return bitmap->bitmap();
    }
    return platform::Bitmap::fromPNGData(icon.pngData());
}

}

LegacyDeviceMenuItemView::LegacyDeviceMenuItemView(const platform::Rect& frame)
    : platform::View(frame)
{
}

void LegacyDeviceMenuItemView::registerInterfaceClass(platform::InterfaceClassRegistry& registry)
{
    using platform::InterfaceClass;
    using Row = LegacyDeviceMenuItemView;
    // The name must be the one the interface file uses for its custom class; the function makes
    // the object before its outlets are connected.
    auto row = InterfaceClass::of<Row>("LegacyDeviceMenuItemView", "View", [] { return std::make_shared<Row>(); });
    addDeviceViewOutlets<Row>(row);
    registry.registerClass(std::move(row));
}

void LegacyDeviceMenuItemView::awakeFromNib()
{
    // Needs the outlets connected, because update() uses them without checking once there is a
    // device.
    update();
    setWantsLayer(true);
    layer()->setBackgroundColor(platform::Color::black(0));
}

void LegacyDeviceMenuItemView::updateIcon()
{
    auto icon = device->icon();
    std::optional<platform::Bitmap> bitmap = icon ? iconBitmap(*icon) : std::nullopt;
    if (!bitmap) {
        // Clears the picture of an earlier update, which would otherwise stay beside the new name.
        iconView->setImage(nullptr);
        return;
    }
    platform::ColorControlsFilter filter;
    filter.setInputImage(std::move(*bitmap));
    filter.setInputContrast(0.3);
    auto output = filter.outputImage();
    // The size is the icon's, not the bitmap's: an icon of 32 × 32 points with a 64 × 64 pixel
    // bitmap still takes 32 × 32 points.
    iconView->setImage(output ? platform::Image::createWithBitmap(std::move(*output), icon->size()) : nullptr);
}

void LegacyDeviceMenuItemView::update()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (!device)
        return;
    updateIcon();
    deviceNameLabel->setStringValue(device->deviceName());
    std::uint16_t level = device->batteryPercentLevel();
    batteryPercentageLabel->setStringValue(level != 0 ? levelPercentageText(level) : std::string());

    // The glyph takes a byte: a level beyond one (bad input) is held at 255, not wrapped.
    auto glyph = BatteryImageFactory::image(std::uint8_t(std::min<std::uint16_t>(level, 255)), false, false);
    // With the image left in place it would be drawn along with the masked colour. The layer has
    // to be requested before it is used below.
    batteryImageView->setImage(nullptr);
    batteryImageView->setWantsLayer(true);
    batteryImageView->layer()->setBackgroundColor(glyphColor);
    // Made anew on each update, since the glyph changes with the level.
    batteryImageView->layer()->setMask(makeBatteryMaskLayer(*batteryImageView->layer(), std::move(glyph)));

    isChargingImageView->setWantsLayer(true);
    // On later updates the image is already gone, so this step is skipped and the mask from the
    // first one stays.
    if (auto mark = isChargingImageView->image()) {
        isChargingImageView->setImage(nullptr);
        isChargingImageView->layer()->setBackgroundColor(glyphColor);
        isChargingImageView->layer()->setMask(makeBatteryMaskLayer(*isChargingImageView->layer(), std::move(mark)));
    }
    isChargingImageView->setHidden(!device->isCharging());
}

}
