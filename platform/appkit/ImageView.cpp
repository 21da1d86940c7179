/*
 * Shows an image at a place worked out from the bounds and the scaling mode. Changes to image,
 * scaling or tint are announced under their keys, and imageRect() is recomputed at each draw, so
 * no stored rectangle can go stale. Ordinary images are drawn directly, while template images
 * serve as a mask for a colour.
 */
#include "platform/appkit/ImageView.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/SystemColors.h"

#include <algorithm>
#include <cmath>

namespace platform {

ImageView::ImageView(const Rect& frame)
    : Control(frame)
{
}

std::shared_ptr<ImageView> ImageView::imageViewWithImage(std::shared_ptr<Image> image)
{
    auto view = std::make_shared<ImageView>();
    view->setImage(std::move(image));
    view->setFrameSize(view->intrinsicContentSize());
    return view;
}

void ImageView::setImage(std::shared_ptr<Image> image)
{
    // This compares pointers, so passing the same Image object again does nothing, even if its
    // contents have changed.
    if (image == m_image)
        return;
    changed("image", [&] { m_image = std::move(image); });
    invalidateIntrinsicContentSize();
}

void ImageView::setImageScaling(Scaling scaling)
{
    if (scaling != m_scaling)
        changed("imageScaling", [&] { m_scaling = scaling; });
}

void ImageView::setContentTintColor(std::optional<Color> color)
{
    if (color != m_tintColor)
        changed("contentTintColor", [&] { m_tintColor = color; });
}

Rect ImageView::imageRect() const
{
    const Rect rect = bounds();
    if (!m_image)
        return {};
    Size size = m_image->size();
    // An image without area has nothing to show, and the divisions below need sizes above zero.
    if (size.width <= 0 || size.height <= 0)
        return {};
    double factor = 1;
    switch (m_scaling) {
    case Scaling::axesIndependently:
        return rect;
    case Scaling::proportionallyUpOrDown:
        // The smaller ratio makes the whole image fit: a 20 by 20 image in bounds of 100 by 50
        // gets min(5, 2.5) = 2.5 and becomes 50 by 50.
        factor = std::min(rect.size.width / size.width, rect.size.height / size.height);
        break;
    case Scaling::proportionallyDown:
        // The extra 1.0 prevents enlarging: the same image stays 20 by 20, while one of 200 by 50
        // is halved to 100 by 25.
        factor = std::min({ 1.0, rect.size.width / size.width, rect.size.height / size.height });
        break;
    case Scaling::none:
        break;
    }
    return Rect::centered(rect.center(), { size.width * factor, size.height * factor });
}

Size ImageView::intrinsicContentSize() const
{
    return m_image ? m_image->size() : Size { noIntrinsicMetric, noIntrinsicMetric };
}

void ImageView::draw(GraphicsContext& context)
{
    if (!m_image)
        return;
    Rect rect = imageRect();
    if (!m_image->isTemplate()) {
        context.drawImage(*m_image, rect);
        return;
    }
    // The clip and fill colour would otherwise affect whatever is drawn next in this context.
    context.saveGraphicsState();
    context.clipToMask(rect, *m_image);
    context.setFillColor(m_tintColor.value_or(SystemColors::label()));
    // The fill reaches only where the mask lets it through, so the image's own colours do not
    // appear.
    context.fillRect(rect, CompositingOperation::sourceOver);
    context.restoreGraphicsState();
}

bool ImageView::setValueForKey(const std::string& key, const AnyValue& property)
{
    const Value value = property.asValue();
    if (key == "imageScaling") {
        const std::string* name = value.stringValue();
        if (!name)
            return false;
        if (*name == "proportionallyDown")
            setImageScaling(Scaling::proportionallyDown);
        else if (*name == "proportionallyUpOrDown")
            setImageScaling(Scaling::proportionallyUpOrDown);
        else if (*name == "axesIndependently")
            setImageScaling(Scaling::axesIndependently);
        else if (*name == "none")
            setImageScaling(Scaling::none);
        else
            return false;
        return true;
    }
    return Control::setValueForKey(key, value);
}

} // namespace platform
