/*
 * Builds images from PNG data, bitmaps or drawing handlers, and turns them back into pixels or PNG
 * data. The mutable fields are read and written under the image's mutex, and the accessors return
 * copies, so drawing and encoding run without holding it. Drawing goes through a GraphicsContext:
 * the thread's current one for draw(), a temporary one for renderBitmap().
 */
#include "platform/graphics/Image.h"

#include "platform/graphics/BitmapImageRep.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Screen.h"

#include <cmath>

namespace platform {

Image::Image(Size size, std::shared_ptr<const ImageRep> representation)
    : m_size(size)
    , m_representations { std::move(representation) }
{
}

std::shared_ptr<Image> Image::createWithPNGData(std::span<const std::uint8_t> data)
{
    auto representation = BitmapImageRep::createWithPNGData(data);
    if (!representation)
        return nullptr;
    Size size { double(representation->pixelsWide()), double(representation->pixelsHigh()) };
    // The constructor is private, so std::make_shared cannot reach it and the object is created
    // with new.
    return std::shared_ptr<Image>(new Image(size, std::move(representation)));
}

std::shared_ptr<Image> Image::createWithPNGData(std::span<const std::uint8_t> data, Size size, bool isTemplate)
{
    auto image = createWithPNGData(data);
    if (image) {
        image->setSize(size);
        image->setTemplate(isTemplate);
    }
    return image;
}

std::shared_ptr<Image> Image::createWithBitmap(Bitmap bitmap, Size size)
{
    return std::shared_ptr<Image>(new Image(size, std::make_shared<BitmapImageRep>(std::move(bitmap))));
}

std::shared_ptr<Image> Image::createWithDrawingHandler(Size size, bool flipped, DrawingHandler handler)
{
    return std::shared_ptr<Image>(new Image(size, std::make_shared<CustomImageRep>(flipped, std::move(handler))));
}

Size Image::size() const
{
    std::lock_guard lock(m_mutex);
    return m_size;
}

void Image::setSize(Size size)
{
    std::lock_guard lock(m_mutex);
    m_size = size;
}

bool Image::isTemplate() const
{
    std::lock_guard lock(m_mutex);
    return m_isTemplate;
}

void Image::setTemplate(bool isTemplate)
{
    std::lock_guard lock(m_mutex);
    m_isTemplate = isTemplate;
}

std::optional<std::string> Image::name() const
{
    std::lock_guard lock(m_mutex);
    return m_name;
}

void Image::setName(std::optional<std::string> name)
{
    std::lock_guard lock(m_mutex);
    m_name = std::move(name);
}

std::vector<std::shared_ptr<const ImageRep>> Image::representations() const
{
    // Copies the list of pointers, so a caller can walk it while another thread adds a
    // representation.
    std::lock_guard lock(m_mutex);
    return m_representations;
}

void Image::addRepresentation(std::shared_ptr<const ImageRep> representation)
{
    std::lock_guard lock(m_mutex);
    m_representations.push_back(std::move(representation));
}

bool Image::draw(const Rect& rect, CompositingOperation operation) const
{
    auto context = GraphicsContext::current();
    return context && context->drawImage(*this, rect, operation);
}

Bitmap Image::renderBitmap(double scale) const
{
    // One read under the lock, so the bitmap's dimensions and the drawn rectangle agree even if
    // setSize runs meanwhile.
    Size points = size();
    int width = int(std::ceil(points.width * scale));
    // Rounding up keeps a fractional edge: 22.5 points at scale 1 need 23 pixels. The image is
    // still drawn 22.5 points wide, so the last column is only partly covered.
    int height = int(std::ceil(points.height * scale));
    auto context = GraphicsContext::createBitmapContext(width, height, PixelFormat::argb32, scale);
    // There is no context when the image has an empty size, the scale is not positive or the
    // graphics stack cannot be loaded; the result is then a 0 × 0 bitmap.
    if (!context)
        return Bitmap(0, 0, PixelFormat::argb32);
    context->drawImage(*this, { 0, 0, points.width, points.height });
    return context->bitmap();
}

std::vector<std::uint8_t> Image::pngData() const
{
    // This copy also keeps the representations alive while largest points at one of them.
    auto all = representations();
    const BitmapImageRep* largest = nullptr;
    for (const auto& representation : all) {
        auto* bitmapRep = dynamic_cast<const BitmapImageRep*>(representation.get());
        // Only widths are compared, and strictly, so the first of equally wide bitmaps wins:
        // widths 16, 32, 32 pick the second.
        if (bitmapRep && (!largest || bitmapRep->pixelsWide() > largest->pixelsWide()))
            largest = bitmapRep;
    }
    if (largest)
        return largest->pngData();
    // Reached when no representation is a bitmap, so the pixels have to be drawn first.
    return renderBitmap(Screen::mainBackingScaleFactor().value_or(1.0)).pngData();
}

} // namespace platform
