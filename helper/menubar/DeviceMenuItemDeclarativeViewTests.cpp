#include "helper/menubar/DeviceMenuItemDeclarativeView.h"

#include "framework/model/FakeDevice.h"
#include "helper/menubar/MenuBarTestSupport.h"
#include "helper/menubar/MenuBarTestDevices.h"
#include "platform/testsupport/GoldenImage.h"

#include <gtest/gtest.h>

namespace ampora {
namespace {

using namespace platform::declarative;

// Rows of the menu's 300 × 20 points.
View rowsOf(const DeviceList& devices)
{
    std::vector<View> rows;
    for (const auto& device : devices)
        rows.push_back(DeviceMenuItemDeclarativeView(device).body().frame(300, 20));
    return VStack(HorizontalAlignment::center, 0, std::move(rows));
}

TEST(DeviceMenuItemDeclarativeView, LaysOutIconNameLevelAndGlyph)
{
    auto frames = [](std::shared_ptr<const Device> device) { return DeviceMenuItemDeclarativeView(device).body().leafFrames({ 300, 20 }, {}); };
    // Icon (20 wide less its padding of 2, as high as the row), name, spacer, level, glyph
    // (26 × 12 centred in 38 × 20), between paddings of 10.
    auto mouse = frames(testing::menuDevices()[0]);
    ASSERT_EQ(mouse.size(), 5u);
    EXPECT_EQ(mouse[0], (platform::Rect { 12, 2, 16, 16 }));
    EXPECT_EQ(mouse[1].minX(), 34);
    EXPECT_EQ(mouse[4], (platform::Rect { 258, 4, 26, 12 }));
    EXPECT_EQ(mouse[3].maxX() + 4, 252);

    // Level 0 has no level text; without an icon the row starts with the name.
    auto caseAtZero = frames(FakeDevice::create({ .deviceName = "Case", .batteryPercentLevel = 0, .isCharging = true }));
    ASSERT_EQ(caseAtZero.size(), 3u);
    EXPECT_EQ(caseAtZero[0].minX(), 10);
    EXPECT_EQ(caseAtZero[2], (platform::Rect { 258, 4, 26, 12 }));
}

TEST(DeviceMenuItemDeclarativeView, LooksLikeItsGoldens)
{
    for (double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE(scale);
        EXPECT_TRUE(platform::GoldenImage::compare(ampora::testing::renderInMenu([] { return rowsOf(testing::menuDevices()); }, { 300, 80 }, scale),
            scale == 1 ? "helper/menubar/goldens/DeclarativeRows@1x.png" : "helper/menubar/goldens/DeclarativeRows@2x.png"));
    }
}

} // namespace
} // namespace ampora
