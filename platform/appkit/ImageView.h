#pragma once

#include "platform/appkit/Control.h"
#include "platform/graphics/Color.h"

#include <memory>
#include <optional>

namespace platform {

class Image;

// Shows an image, scaled into its bounds. A template image is drawn in the tint colour (the label
// colour when none is set), using only its opacity. Key: "image" is not a property-list value, so
// it is set with setImage (bindings call it); "imageScaling" takes "proportionallyUpOrDown",
// "proportionallyDown", "axesIndependently" or "none".
//
// Main thread only (checked in debug builds).
class ImageView : public Control {
public:
    enum class Scaling { proportionallyDown, proportionallyUpOrDown, axesIndependently, none };

    explicit ImageView(const Rect& frame = {});
    static std::shared_ptr<ImageView> imageViewWithImage(std::shared_ptr<Image> image);

    std::string className() const override { return "ImageView"; }

    std::shared_ptr<Image> image() const { return m_image; }
    void setImage(std::shared_ptr<Image> image);
    Scaling imageScaling() const { return m_scaling; }
    void setImageScaling(Scaling scaling);
    std::optional<Color> contentTintColor() const { return m_tintColor; }
    void setContentTintColor(std::optional<Color> color);

    // Where the image is drawn in the bounds.
    Rect imageRect() const;

    Size intrinsicContentSize() const override;
    void draw(GraphicsContext& context) override;

    AccessibilityRole accessibilityRole() const override { return AccessibilityRole::image; }

    bool setValueForKey(const std::string& key, const AnyValue& property) override;

private:
    std::shared_ptr<Image> m_image;
    Scaling m_scaling = Scaling::proportionallyDown;
    std::optional<Color> m_tintColor;
};

} // namespace platform
