/*
 * Checks the sample windows by their looks and by what they tell assistive technology. The image
 * tests render through an offscreen window system of a chosen scale and compare the result with
 * stored PNGs; the accessibility test walks the view tree and gathers roles, names and values.
 * Every test installs its overrides before it makes a window, because windows are made with the
 * window system current at that moment.
 */
#include "tools/gallery/Gallery.h"

#include "platform/appkit/OffscreenWindowTest.h"
#include "platform/appkit/View.h"
#include "platform/graphics/Appearance.h"
#include "platform/testsupport/GoldenImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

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
    // Declared before the window, and so undone after it: locals are destroyed in reverse order,
    // which keeps the offscreen system in place for the window's whole life.
    ScopedOverride system(WindowSystem::sharedOverride(), std::shared_ptr<WindowSystem>(std::make_shared<OffscreenWindowSystem>(sample.scale)));
    ScopedOverride scheme(Appearance::colorSchemeOverride(), std::optional(sample.scheme));
    auto window = Gallery::makeControlsWindow();
    EXPECT_TRUE(GoldenImage::compare(window->renderBitmap(), std::string("tools/gallery/goldens/") + sample.golden));
}

// The last argument names the cases Light1x, Light2x and Dark1x. Names must be unique within the
// suite, and int() drops fractions, so a scale of 1.5 would clash with 1.
INSTANTIATE_TEST_SUITE_P(Scales, GalleryGoldens,
    ::testing::Values(Case { 1, ColorScheme::light, "Controls@1x.png" }, Case { 2, ColorScheme::light, "Controls@2x.png" }, Case { 1, ColorScheme::dark, "ControlsDark@1x.png" }),
    [](const auto& info) { return std::string(info.param.scheme == ColorScheme::dark ? "Dark" : "Light") + std::to_string(int(info.param.scale)) + "x"; });

// Every control of the window answers a role, and those that show something a name or value.
TEST(Gallery, EveryControlAnswersItsAccessibleRoleNameAndValue)
{
    TestEnvironment environment;
    ScopedOverride system(WindowSystem::sharedOverride(), std::shared_ptr<WindowSystem>(std::make_shared<OffscreenWindowSystem>(1)));
    auto window = Gallery::makeControlsWindow();
    std::map<AccessibilityRole, std::vector<std::pair<std::string, std::string>>> found;
    // A std::function, since the lambda has to call itself by name. It records a view before its
    // subviews, so each role's entries stand in tree order and front() is the first one added.
    std::function<void(View&)> walk = [&](View& view) {
        // A view without a value is recorded as "-", which keeps it apart from one whose value is
        // an empty string.
        found[view.accessibilityRole()].emplace_back(view.accessibilityLabel(), view.accessibilityValue().value_or("-"));
        for (auto& subview : view.subviews())
            walk(*subview);
    };
    walk(*window->contentView());
    for (auto role : { AccessibilityRole::staticText, AccessibilityRole::button, AccessibilityRole::checkBox, AccessibilityRole::link, AccessibilityRole::slider,
             AccessibilityRole::image, AccessibilityRole::table, AccessibilityRole::group })
        EXPECT_TRUE(found.contains(role)) << accessibilityRoleName(role);
    using Entries = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(found[AccessibilityRole::link], (Entries { { "Send Feedback", "-" } }));
    EXPECT_EQ(found[AccessibilityRole::slider], (Entries { { "", "20" } }));
    EXPECT_EQ(found[AccessibilityRole::table], (Entries { { "", "1" } }));
    EXPECT_EQ(found[AccessibilityRole::checkBox].front(), (std::pair<std::string, std::string> { "Show in Touch Bar", "on" }));
    EXPECT_EQ(found[AccessibilityRole::staticText].front(), (std::pair<std::string, std::string> { "Battery", "-" }));
}

// How the dialog, the popup menu, the strip, the widget and the panel look.
TEST(Gallery, TheSheetHoldsAWindowOfEveryKind)
{
    TestEnvironment environment;
    ScopedOverride system(WindowSystem::sharedOverride(), std::shared_ptr<WindowSystem>(std::make_shared<OffscreenWindowSystem>(1)));
    auto windows = Gallery::makeWindowOfEveryKind();
    std::set<WindowKind> kinds;
    for (auto& window : windows)
        kinds.insert(window->kind());
    // The set drops duplicates, so six entries mean six different kinds, not merely six windows.
    EXPECT_EQ(kinds.size(), 6u);
    EXPECT_TRUE(GoldenImage::compare(Gallery::renderSheet(windows, 1), "tools/gallery/goldens/Gallery@1x.png"));
}

} // namespace
} // namespace platform
