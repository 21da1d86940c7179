/*
 * Takes one golden through its life in a temporary source tree: missing, written on request,
 * matched, then compared with another shade and another size. The steps share the files on disk,
 * so each depends on the ones before it.
 */
#include "platform/testsupport/GoldenImage.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Fills 2 x 2 of the 4 x 4 pixels; the other 12 do not depend on the grey, so two shades differ in
// 4 pixels at most.
Bitmap square(double grey)
{
    auto context = GraphicsContext::createBitmapContext(4, 4, PixelFormat::argb32, 1);
    context->setFillColor(Color::grey(grey));
    context->fillRect({ 0, 0, 2, 2 }, CompositingOperation::sourceOver);
    return context->bitmap();
}

TEST(GoldenImage, WritesTheActualImageBesideAMissingOrDifferentGoldenAndUpdatesOnRequest)
{
    TemporaryDirectory source;
    ScopedEnvironmentVariable root("AMPORA_SOURCE_DIR", source.path().string());
    const auto golden = source.path() / "goldens/Square.png";
    const auto actual = source.path() / "goldens/Square.actual.png";
    {
        // Unset explicitly, because the test run itself may have updating switched on.
        ScopedEnvironmentVariable update("AMPORA_UPDATE_GOLDENS", std::nullopt);
        EXPECT_FALSE(GoldenImage::compare(square(0.5), "goldens/Square.png"));
        EXPECT_TRUE(std::filesystem::exists(actual));
        EXPECT_FALSE(std::filesystem::exists(golden));
    }
    {
        ScopedEnvironmentVariable update("AMPORA_UPDATE_GOLDENS", "1");
        EXPECT_TRUE(GoldenImage::compare(square(0.5), "goldens/Square.png"));
        EXPECT_TRUE(std::filesystem::exists(golden));
        EXPECT_FALSE(std::filesystem::exists(actual));
    }
    ScopedEnvironmentVariable update("AMPORA_UPDATE_GOLDENS", std::nullopt);
    EXPECT_TRUE(GoldenImage::compare(square(0.5), "goldens/Square.png"));
    auto result = GoldenImage::compare(square(0.52), "goldens/Square.png");
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("4 pixels differ"), std::string::npos) << result.message();
    EXPECT_TRUE(std::filesystem::exists(actual));
    // The shades are 0.02 apart, about 5 steps of 255, which a tolerance of 6 admits.
    EXPECT_TRUE(GoldenImage::compare(square(0.52), "goldens/Square.png", 6));
    // 3 pixels wide against the golden's 4: the size check fails before pixels are compared.
    EXPECT_FALSE(GoldenImage::compare(Bitmap(3, 4, PixelFormat::argb32), "goldens/Square.png"));
}

} // namespace
} // namespace platform
