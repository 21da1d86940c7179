/*
 * Tells the keyed archiver how an image is written and read back. Encoding stores the PNG bytes,
 * point size and template flag; decoding checks that the bytes exist and the size is valid before
 * it decodes the pixels, and reports each refusal to the coder before returning null.
 */
#include "platform/graphics/ImageCoding.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/graphics/Image.h"

#include <cmath>

namespace platform {

namespace {

void encodeImage(const Image& image, KeyedArchiver& coder)
{
    coder.encodeObject(ArchiveObject(Value(image.pngData())), "pngData");
    coder.encodeDouble(image.size().width, "width");
    coder.encodeDouble(image.size().height, "height");
    coder.encodeBool(image.isTemplate(), "isTemplate");
}

// Zero and sizeLimit itself pass: 100000 is accepted, 200000 is not.
bool isValidLength(double length)
{
    return std::isfinite(length) && length >= 0 && length <= ImageCoding::sizeLimit;
}

std::shared_ptr<Image> decodeImage(KeyedUnarchiver& coder)
{
    // An object without a scalar, or with one that is not data, leaves `data` null for the check
    // below.
    ArchiveObject png = coder.decodeObjectOfClass(ArchiveClass::data(), "pngData");
    const Value::Data* data = png.scalarValue() ? png.scalarValue()->dataValue() : nullptr;
    Size size { coder.decodeDouble("width"), coder.decodeDouble("height") };
    if (!data || !isValidLength(size.width) || !isValidLength(size.height)) {
        coder.failWithReason("an image has no PNG data or an invalid size");
        return nullptr;
    }
    bool isTemplate = coder.decodeBool("isTemplate");
    // Decoded now: data from another process must be a whole picture, not only a PNG header.
    auto pixels = Bitmap::fromPNGData(*data);
    if (!pixels) {
        coder.failWithReason("an image's data is not a PNG picture");
        return nullptr;
    }
    auto image = Image::createWithBitmap(std::move(*pixels), size);
    image->setTemplate(isTemplate);
    return image;
}

}

const ArchiveClass& ImageCoding::archiveClass()
{
    // Allocated once and never deleted, so the reference stays valid even while other statics are
    // destroyed at exit.
    static const ArchiveClass& imageClass = *new ArchiveClass(ArchiveClass::make<Image>("NSImage", { "NSObject" }, encodeImage, decodeImage));
    return imageClass;
}

} // namespace platform
