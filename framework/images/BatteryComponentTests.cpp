/*
 * Tests the battery parts' raw values, their sizes at several screen scales, and the rule that the
 * scale is read once. Each test replaces the main screen through a scoped override and then
 * requests images. Because scale and images outlive a single test, the fixture clears them on both
 * sides of every test.
 */
#include "framework/images/BatteryComponent.h"

#include "platform/graphics/Screen.h"

#include <gtest/gtest.h>

namespace ampora {
namespace {

class BatteryComponentTest : public testing::Test {
protected:
    // Without this, a part cached by an earlier test would keep the size of that test's screen.
    void SetUp() override { resetBatteryComponentImagesForTesting(); }
    void TearDown() override
    {
        resetBatteryComponentImagesForTesting();
    }
};

TEST_F(BatteryComponentTest, RawValuesAndCases)
{
    auto cases = allCases<BatteryComponent>();
    ASSERT_EQ(cases.size(), 6u);
    const BatteryComponent expected[] = { BatteryComponent::outline, BatteryComponent::cap, BatteryComponent::bolt,
        BatteryComponent::boltMask, BatteryComponent::plug, BatteryComponent::plugMask };
    for (int raw = 0; raw < 6; ++raw) {
        EXPECT_EQ(cases[raw], expected[raw]);
        EXPECT_EQ(rawValue(cases[raw]), raw);
        EXPECT_EQ(fromRawValue<BatteryComponent>(raw), expected[raw]);
    }
    // 6 and -1 are the nearest values outside the valid range on either side.
    EXPECT_EQ(fromRawValue<BatteryComponent>(6), std::nullopt);
    EXPECT_EQ(fromRawValue<BatteryComponent>(-1), std::nullopt);
}

TEST_F(BatteryComponentTest, PartsMeasureTheirPointSizesAtScalesOneAndTwo)
{
    const std::pair<BatteryComponent, platform::Size> sizes[] = {
        { BatteryComponent::outline, { 23, 12 } }, { BatteryComponent::cap, { 2, 12 } },
        { BatteryComponent::bolt, { 11, 14 } }, { BatteryComponent::boltMask, { 11, 14 } },
        { BatteryComponent::plug, { 11, 14 } }, { BatteryComponent::plugMask, { 11, 14 } },
    };
    for (double scale : { 1.0, 2.0 }) {
        // Needed in each round: otherwise the second would get the images and scale of the first,
        // and the outline would still be 23 pixels wide instead of 46.
        resetBatteryComponentImagesForTesting();
        platform::ScopedOverride screen(platform::Screen::mainScreenOverride(), platform::Screen::MainScreen { scale });
        for (const auto& [component, size] : sizes) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << " component " << rawValue(component));
            auto part = image(component);
            // Fatal on purpose, as the next lines dereference the image.
            ASSERT_TRUE(part);
            EXPECT_EQ(part->size(), size);
            EXPECT_TRUE(part->isTemplate());
            EXPECT_EQ(part->representations().front()->pixelsWide(), int(size.width * scale));
            // Compares pointers, so it passes only if the second request returns the very same
            // object from the cache.
            EXPECT_EQ(image(component), part);
        }
    }
}

TEST_F(BatteryComponentTest, ScaleIsReadOnceAtTheFirstMiss)
{
    platform::ScopedOverride screen2(platform::Screen::mainScreenOverride(), platform::Screen::MainScreen { 1.5 });
    auto outline = image(BatteryComponent::outline);
    // The screen changes between two misses. Reading the scale again would pick the 2x cap and
    // give 2 × 12 points; keeping 1.5 gives 12 / 1.5 = 8 points of height.
    platform::ScopedOverride screen3(platform::Screen::mainScreenOverride(), platform::Screen::MainScreen { 2.0 });
    auto cap = image(BatteryComponent::cap);
    // The 1x pixels divided by 1.5, for both.
    EXPECT_DOUBLE_EQ(outline->size().width, 23 / 1.5);
    EXPECT_DOUBLE_EQ(cap->size().width, 2 / 1.5);
    EXPECT_DOUBLE_EQ(cap->size().height, 8);
}

TEST_F(BatteryComponentTest, NoMainScreenCountsAsScaleOne)
{
    // Here the override is present but holds no scale, which is different from having no override
    // at all.
    platform::ScopedOverride screen4(platform::Screen::mainScreenOverride(), platform::Screen::MainScreen { std::nullopt });
    EXPECT_EQ(image(BatteryComponent::bolt)->size(), (platform::Size { 11, 14 }));
    // The pixel width shows that the 1x artwork was chosen, which the size in points alone would
    // not reveal.
    EXPECT_EQ(image(BatteryComponent::bolt)->representations().front()->pixelsWide(), 11);
}

} // namespace
} // namespace ampora
