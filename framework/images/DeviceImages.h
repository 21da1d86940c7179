#pragma once

#include "framework/catalogue/DeviceImageKind.h"
#include "platform/graphics/Image.h"

#include <memory>

namespace ampora {

// Loader and cache of the built-in device pictures, one per DeviceImageKind (30 kinds share 26
// pictures; `beatsPill` and `unknown` have none). Callers reach it through
// ProductCentral::deviceImage.
//
// A picture is decoded on the first request for its kind, marked as a template image, sized in
// points by the main screen's backing scale factor read at the first cache miss of the process
// (1.0 without a main screen; never read again), and cached under the kind's raw value.
//
// Thread-safe: any thread may ask. Two threads missing on one kind at once both decode; the
// later store wins.
class DeviceImages {
public:
    DeviceImages() = delete;

    // The kind's picture, the same object on every request once cached; callers must not change
    // it. A kind without a picture logs "nil image for productType: <kind>" on the framework log
    // and gets the system's Bluetooth template image, on every request (not cached). Never none.
    static std::shared_ptr<platform::Image> image(DeviceImageKind kind);

    // Tests only: forgets the cache and the scale factor, as in a new process.
    static void resetForTesting();
};

} // namespace ampora
