#pragma once

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageRep.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace platform {

// A representation holding fixed pixels. Drawing scales them to the destination rectangle with
// bilinear filtering. One made from PNG data keeps the data and knows its pixel size from the
// PNG header; it decodes once, at its first draw or `bitmap()`, so that pictures never shown are
// never decoded, and answers `pngData()` with the data it was made from, so that pictures sent to
// other processes are never decoded either. Immutable; safe to draw from several threads.
class BitmapImageRep final : public ImageRep {
public:
    explicit BitmapImageRep(Bitmap bitmap);
    // None when the data does not start with a valid PNG header (see PNGHeader). If the rest
    // cannot be decoded, the representation has no pixels (an empty bitmap) and draws nothing.
    static std::shared_ptr<BitmapImageRep> createWithPNGData(std::span<const std::uint8_t> data);

    BitmapImageRep(const BitmapImageRep&) = delete;
    BitmapImageRep& operator=(const BitmapImageRep&) = delete;

    const Bitmap& bitmap() const;
    // The PNG data it was made from, or its pixels encoded (see Bitmap::pngData).
    std::vector<std::uint8_t> pngData() const;

    int pixelsWide() const override { return m_pixelsWide; }
    int pixelsHigh() const override { return m_pixelsHigh; }
    bool draw(GraphicsContext& context, const Rect& rect, Size imageSize) const override;

private:
    BitmapImageRep(std::vector<std::uint8_t> pngData, int pixelsWide, int pixelsHigh);

    int m_pixelsWide;
    int m_pixelsHigh;
    mutable std::once_flag m_decoded;
    // Empty for a representation made from pixels.
    const std::vector<std::uint8_t> m_pngData;
    mutable Bitmap m_bitmap;
    // A grey bitmap as opaque colour pixels, the form the canvas draws.
    std::optional<Bitmap> m_opaqueColor;
};

} // namespace platform
