#pragma once

#include "platform/declarative/View.h"

#include <memory>

namespace platform {
class Image;
}

namespace platform::declarative {

// An image as a view: its own size in points unless made resizable, when it takes the room it is
// offered (its own length in a dimension offered none) and is stretched into it. A template image
// is drawn in the foreground colour. No image: an empty view.
class ImageView : public View {
public:
    explicit ImageView(std::shared_ptr<const platform::Image> image);

    ImageView resizable() const;

private:
    ImageView(std::shared_ptr<const platform::Image> image, bool resizable);

    std::shared_ptr<const platform::Image> m_image;
};

} // namespace platform::declarative
