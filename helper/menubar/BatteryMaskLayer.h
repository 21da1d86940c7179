#pragma once

#include <memory>

namespace platform {
class Image;
class Layer;
}

namespace ampora {

// A mask layer that shows `image` at its own size, centred on `host`'s bounds, at the main
// screen's backing scale factor (1 without a main screen): the host's background colour then
// shows through the image's opaque pixels only. Main thread only.
std::shared_ptr<platform::Layer> makeBatteryMaskLayer(const platform::Layer& host, std::shared_ptr<platform::Image> image);

}
