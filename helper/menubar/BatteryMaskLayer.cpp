/*
 * Builds a layer sized to an image and places it at the middle of a host layer's bounds.
 */
#include "helper/menubar/BatteryMaskLayer.h"

#include "platform/appkit/Layer.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Screen.h"

namespace ampora {

std::shared_ptr<platform::Layer> makeBatteryMaskLayer(const platform::Layer& host, std::shared_ptr<platform::Image> image)
{
    auto mask = std::make_shared<platform::Layer>();
    mask->setContentsScale(platform::Screen::mainBackingScaleFactor().value_or(1.0));
    // Read before the image is moved into the layer below; a null image gives an empty frame.
    platform::Size size = image ? image->size() : platform::Size {};
    mask->setFrame({ 0, 0, size.width, size.height });
    mask->setPosition({ host.bounds().size.width / 2, host.bounds().size.height / 2 });
    mask->setContents(std::move(image));
    return mask;
}

}
