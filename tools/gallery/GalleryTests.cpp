#include "tools/gallery/Gallery.h"

#include "platform/appkit/OffscreenWindowTest.h"
#include "platform/graphics/Appearance.h"
#include "platform/testsupport/GoldenImage.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

struct Case {
    double scale;
    ColorScheme scheme;
    const char* golden;
};

class GalleryGoldens : public ::testing::TestWithParam<Case> { };

// How every control looks, at both scales and in the dark scheme, compared with committed PNGs.
TEST_P(GalleryGoldens, TheControlsWindowLooksAsCommitted)
{
    const Case& sample = GetParam();
    TestEnvironment environment;
    ScopedOverride system(WindowSystem::sharedOverride(), std::shared_ptr<WindowSystem>(std::make_shared<OffscreenWindowSystem>(sample.scale)));
    ScopedOverride scheme(Appearance::colorSchemeOverride(), std::optional(sample.scheme));
    auto window = Gallery::makeControlsWindow();
    EXPECT_TRUE(GoldenImage::compare(window->renderBitmap(), std::string("tools/gallery/goldens/") + sample.golden));
}

INSTANTIATE_TEST_SUITE_P(Scales, GalleryGoldens,
    ::testing::Values(Case { 1, ColorScheme::light, "Controls@1x.png" }, Case { 2, ColorScheme::light, "Controls@2x.png" }, Case { 1, ColorScheme::dark, "ControlsDark@1x.png" }),
    [](const auto& info) { return std::string(info.param.scheme == ColorScheme::dark ? "Dark" : "Light") + std::to_string(int(info.param.scale)) + "x"; });

TEST(Gallery, TheSheetHoldsAWindowOfEveryKind)
{
    TestEnvironment environment;
    ScopedOverride system(WindowSystem::sharedOverride(), std::shared_ptr<WindowSystem>(std::make_shared<OffscreenWindowSystem>(1)));
    auto windows = Gallery::makeWindowOfEveryKind();
    std::set<WindowKind> kinds;
    for (auto& window : windows)
        kinds.insert(window->kind());
    EXPECT_EQ(kinds.size(), 6u);
    Bitmap sheet = Gallery::renderSheet(windows, 1);
    EXPECT_GT(sheet.pixelsWide(), 600);
}

} // namespace
} // namespace platform
