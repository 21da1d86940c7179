#pragma once

#include "platform/graphics/Image.h"

#include <memory>
#include <string_view>

namespace platform {

// Draws the system's named images (see NamedImages). Each is drawn on demand, so it is sharp at
// any scale. Used by NamedImages only.
class SystemImages {
public:
    // A new image for a system image name, or none for any other name.
    static std::shared_ptr<Image> make(std::string_view name);
};

} // namespace platform
