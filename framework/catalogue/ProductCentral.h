#pragma once

#include "framework/catalogue/DeviceImageKind.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/NamedImageSource.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace ampora {

// Hands out device pictures by kind and, for systems before the 11.0 generation, the system's
// own battery glyphs by level, taken from the private image cache of class "CWImageCache".
// This platform has no such class: its lookup fails once (logged) and every non-zero level then
// gets none.
//
// One shared instance lives for the process. Thread-safe: the image-cache reference is
// computed at most once, on its first read.
class ProductCentral {
public:
    // Also registers the framework's named image resources ("battery_ambiguous").
    ProductCentral();

    static ProductCentral& shared();

    // Exactly DeviceImages::image(kind): never none.
    std::shared_ptr<platform::Image> deviceImage(DeviceImageKind kind) const;

    // The private image cache object, or none; computed on the first read and kept.
    std::shared_ptr<const platform::NamedImageSource> coreWLANKitImageCache();

    // Level 0: the named image "battery_ambiguous", marked as a template (none without it).
    // Other levels: the cache's "battery_10" ... "battery_100" for the level rounded up to a
    // multiple of ten and capped at 100, unchanged; none without the cache.
    std::shared_ptr<platform::Image> batteryImage(std::uint8_t level);

private:
    std::once_flag m_coreWLANKitImageCacheOnce;
    std::shared_ptr<const platform::NamedImageSource> m_coreWLANKitImageCache;
};

} // namespace ampora
