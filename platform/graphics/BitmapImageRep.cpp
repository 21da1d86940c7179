/*
 * Draws pixels that were either given as a Bitmap or are decoded from kept PNG data. Both draw and
 * the encoding path of pngData reach them through bitmap(), where m_decoded lets one thread decode
 * while others wait.
 */
#include "platform/graphics/BitmapImageRep.h"

#include "platform/graphics/GraphicsCanvas.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/PNGHeader.h"

namespace platform {

namespace {

// Gives none for argb32, which is drawn as it is. A grey of 0x80 becomes 0xff808080.
std::optional<Bitmap> opaqueColorOf(const Bitmap& bitmap)
{
    if (bitmap.format() == PixelFormat::argb32)
        return std::nullopt;
    Bitmap color(bitmap.pixelsWide(), bitmap.pixelsHigh(), PixelFormat::argb32);
    for (int y = 0; y < bitmap.pixelsHigh(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(color.data() + std::size_t(y) * color.bytesPerRow());
        for (int x = 0; x < bitmap.pixelsWide(); ++x) {
            std::uint32_t grey = bitmap.greyAt(x, y);
            row[x] = 0xff000000u | (grey << 16) | (grey << 8) | grey;
        }
    }
    return color;
}

} // namespace

// The size is read before the parameter is moved from, and the colour copy is built from m_bitmap
// afterwards; both rely on the members' declaration order.
BitmapImageRep::BitmapImageRep(Bitmap bitmap)
    : m_pixelsWide(bitmap.pixelsWide())
    , m_pixelsHigh(bitmap.pixelsHigh())
    , m_bitmap(std::move(bitmap))
    , m_opaqueColor(opaqueColorOf(m_bitmap))
{
}

BitmapImageRep::BitmapImageRep(std::vector<std::uint8_t> pngData, int pixelsWide, int pixelsHigh)
    : m_pixelsWide(pixelsWide)
    , m_pixelsHigh(pixelsHigh)
    , m_pngData(std::move(pngData))
    , m_bitmap(0, 0, PixelFormat::argb32)
{
}

std::shared_ptr<BitmapImageRep> BitmapImageRep::createWithPNGData(std::span<const std::uint8_t> data)
{
    auto header = PNGHeader::read(data);
    if (!header)
        return nullptr;
    return std::shared_ptr<BitmapImageRep>(new BitmapImageRep({ data.begin(), data.end() }, header->pixelsWide, header->pixelsHigh));
}

const Bitmap& BitmapImageRep::bitmap() const
{
    // Without PNG data, or when decoding fails, m_bitmap keeps what the constructor gave it.
    std::call_once(m_decoded, [this] {
        if (auto decoded = Bitmap::fromPNGData(m_pngData))
            m_bitmap = std::move(*decoded);
    });
    return m_bitmap;
}

std::vector<std::uint8_t> BitmapImageRep::pngData() const
{
    return m_pngData.empty() ? bitmap().pngData() : m_pngData;
}

bool BitmapImageRep::draw(GraphicsContext& context, const Rect& rect, Size) const
{
    const Bitmap& pixels = bitmap();
    // False tells the caller that nothing was drawn.
    if (pixels.pixelsWide() == 0 || rect.size.width <= 0 || rect.size.height <= 0)
        return false;
    context.canvas().drawBitmap(m_opaqueColor ? *m_opaqueColor : pixels, rect);
    return true;
}

} // namespace platform
