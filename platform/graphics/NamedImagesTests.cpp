/*
 * Checks that system images are made, named and shared, and that registered images take precedence
 * over them. The registry belongs to the whole process, so a test that registers something must
 * also remove it.
 */
#include "platform/graphics/NamedImages.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Looks for one fully opaque pixel of whatever colour; faint edges alone do not count as a
// drawing.
bool hasInk(const Bitmap& pixels)
{
    for (int y = 0; y < pixels.pixelsHigh(); ++y) {
        for (int x = 0; x < pixels.pixelsWide(); ++x) {
            if (pixels.alphaAt(x, y) == 255)
                return true;
        }
    }
    return false;
}

TEST(NamedImages, DrawsEverySystemImageOnceAndSharesIt)
{
    struct Case {
        std::string_view name;
        bool isTemplate;
    };
    for (const Case& test : { Case { NamedImages::bluetoothTemplate, true },
             Case { NamedImages::stopProgressFreestandingTemplate, true },
             Case { NamedImages::touchBarAlarmTemplate, true },
             Case { NamedImages::computer, false },
             Case { NamedImages::statusAvailable, false },
             Case { NamedImages::statusUnavailable, false },
             Case { NamedImages::preferencesGeneral, false } }) {
        SCOPED_TRACE(test.name);
        auto image = NamedImages::image(test.name);
        ASSERT_TRUE(image);
        // The second request must give the same object, not merely a similar picture.
        EXPECT_EQ(NamedImages::image(test.name), image);
        EXPECT_EQ(image->isTemplate(), test.isTemplate);
        EXPECT_EQ(image->name(), std::string(test.name));
        EXPECT_TRUE(hasInk(image->renderBitmap(2.0)));
    }
    EXPECT_EQ(NamedImages::image("NoSuchImage"), nullptr);
}

TEST(NamedImages, RegisteredImagesAnswerBeforeSystemImages)
{
    // Only identity and name matter for this image, so it has no drawing handler.
    auto resource = Image::createWithDrawingHandler({ 1, 1 }, false, nullptr);
    NamedImages::registerImage("resource", resource);
    EXPECT_EQ(NamedImages::image("resource"), resource);
    EXPECT_EQ(resource->name(), "resource");

    // Fetched before the replacement is registered, so that the end of the test can tell whether
    // the original object returns.
    auto system = NamedImages::image(NamedImages::computer);
    auto replacement = Image::createWithDrawingHandler({ 1, 1 }, false, nullptr);
    NamedImages::registerImage(std::string(NamedImages::computer), replacement);
    EXPECT_EQ(NamedImages::image(NamedImages::computer), replacement);

    // Removing both registrations is part of the test and also restores the shared registry.
    NamedImages::registerImage(std::string(NamedImages::computer), nullptr);
    NamedImages::registerImage("resource", nullptr);
    EXPECT_EQ(NamedImages::image(NamedImages::computer), system);
    EXPECT_EQ(NamedImages::image("resource"), nullptr);
}

} // namespace
} // namespace platform
