/*
 * Sends an image through a keyed archive and back, then feeds the decoder archives built by hand
 * that an encoder would not write. Both paths end in the same decode helper, which accepts only
 * Image's archive class as the root object.
 */
#include "platform/graphics/ImageCoding.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace platform {
namespace {

std::vector<std::uint8_t> greyPNG(int width, int height)
{
    auto context = GraphicsContext::createBitmapContext(width, height, PixelFormat::argb32);
    context->setFillColor(Color::grey(0.5));
    context->fillRect({ 0, 0, double(width), double(height) }, CompositingOperation::sourceOver);
    return context->bitmap().pngData();
}

std::optional<ArchiveObject> decode(const Value& archive)
{
    return KeyedUnarchiver::unarchivedObjectFromArchive({ &ImageCoding::archiveClass() }, archive);
}

TEST(ImageCoding, KeepsPixelsPointSizeAndTemplateFlag)
{
    auto png = greyPNG(4, 2);
    // Four by two pixels at two by one points, so a decoder that took the size from the pixels
    // would be noticed.
    auto image = Image::createWithPNGData(png, { 2, 1 }, true);
    auto decoded = decode(KeyedArchiver::archive(ArchiveObject::instance(image, ImageCoding::archiveClass())));
    ASSERT_TRUE(decoded);
    auto copy = decoded->instance<Image>(ImageCoding::archiveClass());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->size(), (Size { 2, 1 }));
    EXPECT_TRUE(copy->isTemplate());
    EXPECT_EQ(copy->pngData(), image->pngData());
}

TEST(ImageCoding, RefusesBadDataAndSizes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Value png;
        double width;
        double height;
    };
    auto whole = greyPNG(4, 2);
    // Each case spoils one thing and keeps the rest valid. Cutting 16 bytes off the end leaves the
    // PNG header whole, so only decoding the full picture can find that damage.
    const Case cases[] = {
        { "not a PNG", Value(Value::Data(16, 7)), 4, 2 },
        { "a PNG header with a damaged body", Value(Value::Data(whole.begin(), whole.end() - 16)), 4, 2 },
        { "no data", Value(), 4, 2 },
        { "negative width", Value(greyPNG(1, 1)), -1, 2 },
        { "height not a number", Value(greyPNG(1, 1)), 1, nan },
        { "width beyond the limit", Value(greyPNG(1, 1)), ImageCoding::sizeLimit * 2, 1 },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The position in this array is the number that a uid refers to: 0 is the null marker, 1
        // the image's fields, 2 its class record and 3 the PNG data.
        Value::Array objects { Value("$null") };
        Value::Dictionary fields { { "width", Value(testCase.width) }, { "height", Value(testCase.height) }, { "$class", Value::uid(2) } };
        objects.push_back(Value(std::move(fields)));
        objects.push_back(Value(Value::Dictionary { { "$classname", Value("NSImage") } }));
        // Without data the "pngData" key is left out altogether, and the array ends at index 2.
        if (!testCase.png.isNone()) {
            objects.push_back(testCase.png);
            // The fields were moved into the array above, so they are copied out, extended and
            // stored back in place.
            Value::Dictionary withData = *objects[1].dictionaryValue();
            withData.emplace("pngData", Value::uid(3));
            objects[1] = Value(std::move(withData));
        }
        Value archive(Value::Dictionary { { "$archiver", Value("NSKeyedArchiver") },
            { "$top", Value(Value::Dictionary { { "root", Value::uid(1) } }) }, { "$objects", Value(std::move(objects)) } });
        EXPECT_FALSE(decode(archive));
    }
}

}
} // namespace platform
