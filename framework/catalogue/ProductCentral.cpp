/*
 * Serves device pictures and battery glyphs. Construction registers the one glyph the framework
 * brings itself, used for level 0; other levels go to a system image cache that is found by class
 * name at run time and looked up on first need.
 */
#include "framework/catalogue/ProductCentral.h"

#include "framework/images/Artwork.h"
#include "framework/images/DeviceImages.h"
#include "framework/support/Log.h"
#include "platform/graphics/BitmapImageRep.h"
#include "platform/graphics/NamedImages.h"
#include "platform/system/RuntimeClass.h"

#include <algorithm>
#include <string>

namespace ampora {

namespace {

constexpr const char* batteryAmbiguousName = "battery_ambiguous";

void registerImageResources()
{
    static std::once_flag once;
    // Registration is process-wide, so further ProductCentral instances must not repeat it.
    std::call_once(once, [] {
        // Decoded when first drawn.
        auto image = platform::Image::createWithPNGData(Artwork::batteryAmbiguous1x);
        auto doubleScale = platform::BitmapImageRep::createWithPNGData(Artwork::batteryAmbiguous2x);
        // Registers both scales or nothing; without them level 0 gets no image.
        if (!image || !doubleScale)
            return;
        image->addRepresentation(std::move(doubleScale));
        platform::NamedImages::registerImage(batteryAmbiguousName, image);
    });
}

std::shared_ptr<const platform::NamedImageSource> lookUpImageCache()
{
    auto imageCacheClass = platform::RuntimeClass::named("CWImageCache");
    if (!imageCacheClass) {
        Log::frameworkLog().error("cannot get CWImageCache class object");
        return nullptr;
    }
    // Checked before perform(), which sends the class a message.
    if (!imageCacheClass->conformsToObjectProtocol()) {
        Log::frameworkLog().error("cannot cast CWImageCache class as NSObjectProtocol");
        return nullptr;
    }
    auto object = imageCacheClass->perform("sharedImageCache");
    // An absent or foreign object gives no cache, without a log entry.
    if (!object || !imageCacheClass->isInstance(*object))
        return nullptr;
    return std::dynamic_pointer_cast<const platform::NamedImageSource>(object);
}

} // namespace

ProductCentral::ProductCentral()
{
    registerImageResources();
}

ProductCentral& ProductCentral::shared()
{
    static ProductCentral central;
    return central;
}

std::shared_ptr<platform::Image> ProductCentral::deviceImage(DeviceImageKind kind) const
{
    return DeviceImages::image(kind);
}

std::shared_ptr<const platform::NamedImageSource> ProductCentral::coreWLANKitImageCache()
{
    // A null result is kept as well, so a failed lookup is neither repeated nor logged again.
    std::call_once(m_coreWLANKitImageCacheOnce, [this] { m_coreWLANKitImageCache = lookUpImageCache(); });
    return m_coreWLANKitImageCache;
}

std::shared_ptr<platform::Image> ProductCentral::batteryImage(std::uint8_t level)
{
    if (level == 0) {
        auto image = platform::NamedImages::image(batteryAmbiguousName);
        if (image)
            image->setTemplate(true);
        return image;
    }
    // Integer division rounds up to tens: 55 gives 64 / 10 * 10 = 60, and 91 gives 100. The sum is
    // an int, so 255 + 9 does not wrap; its 260 is capped to 100.
    int suffix = std::min(100, (level + 9) / 10 * 10);
    auto imageCache = coreWLANKitImageCache();
    if (!imageCache)
        return nullptr;
    return imageCache->imageNamed("battery_" + std::to_string(suffix));
}

} // namespace ampora
