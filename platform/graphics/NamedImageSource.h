#pragma once

#include "platform/graphics/Image.h"
#include "platform/system/RuntimeObject.h"

#include <memory>
#include <string_view>

namespace platform {

// A run-time object that hands out images by name (it answers `imageNamed:`), such as an image
// cache that a private system class provides. Implementations are thread-safe.
class NamedImageSource : public RuntimeObject {
public:
    virtual std::shared_ptr<Image> imageNamed(std::string_view name) const = 0;
};

} // namespace platform
