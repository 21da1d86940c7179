#pragma once

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/CompositingOperation.h"
#include "platform/graphics/CustomImageRep.h"
#include "platform/graphics/ImageRep.h"
#include "platform/graphics/Rect.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// A picture with a size in points, independent of the pixels behind it: one or more
// representations (fixed bitmaps, or a handler that draws on demand). A template image is
// drawn by its users in a tint of their choice: only its opacity counts.
//
// Images are shared objects (`std::shared_ptr<Image>`) and are equal only to themselves: two
// images with the same pixels are different images. Every member is thread-safe; drawing reads
// a snapshot of the representations.
//
//     auto picture = Image::createWithPNGData(bytes);     // 1 point per pixel
//     picture->setSize({ picture->size().width / 2, picture->size().height / 2 });
//     picture->setTemplate(true);
//     Bitmap pixels = picture->renderBitmap(2.0);
class Image {
public:
    using DrawingHandler = CustomImageRep::DrawingHandler;

    // An image of one bitmap representation, one point per pixel, decoded when first drawn (see
    // BitmapImageRep::createWithPNGData); none when the data does not start with the header of a
    // PNG picture (or of an unreasonably large one). Data from outside that must decode is
    // checked with Bitmap::fromPNGData.
    static std::shared_ptr<Image> createWithPNGData(std::span<const std::uint8_t> data);
    // The same, with the given size in points and template flag.
    static std::shared_ptr<Image> createWithPNGData(std::span<const std::uint8_t> data, Size size, bool isTemplate);
    static std::shared_ptr<Image> createWithBitmap(Bitmap bitmap, Size size);
    // An image drawn on demand by `handler` (see CustomImageRep).
    static std::shared_ptr<Image> createWithDrawingHandler(Size size, bool flipped, DrawingHandler handler);

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    Size size() const;
    void setSize(Size size);
    bool isTemplate() const;
    void setTemplate(bool isTemplate);
    // The name under which the image is registered, if any.
    std::optional<std::string> name() const;
    void setName(std::optional<std::string> name);

    std::vector<std::shared_ptr<const ImageRep>> representations() const;
    void addRepresentation(std::shared_ptr<const ImageRep> representation);

    // Draws into `rect` of the calling thread's current graphics context; nothing without one.
    // False when nothing was drawn.
    bool draw(const Rect& rect, CompositingOperation operation = CompositingOperation::sourceOver) const;

    // The image drawn alone into a transparent bitmap of ⌈width × scale⌉ × ⌈height × scale⌉
    // pixels.
    Bitmap renderBitmap(double scale) const;
    // PNG data of the largest bitmap representation, or, for an image drawn on demand, of its
    // rendering at the main screen's backing scale factor (1 without a main screen).
    std::vector<std::uint8_t> pngData() const;

    friend bool operator==(const Image& a, const Image& b) { return &a == &b; }

private:
    Image(Size size, std::shared_ptr<const ImageRep> representation);

    mutable std::mutex m_mutex;
    Size m_size;
    bool m_isTemplate = false;
    std::optional<std::string> m_name;
    std::vector<std::shared_ptr<const ImageRep>> m_representations;
};

} // namespace platform
