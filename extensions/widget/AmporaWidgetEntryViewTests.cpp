#include "extensions/widget/AmporaWidgetEntryView.h"

#include "extensions/widget/AmporaWidgetFamilyView.h"
#include "extensions/widget/EmptyDevice.h"
#include "extensions/widget/ProgressRing.h"
#include "extensions/widget/WidgetStyle.h"
#include "extensions/widget/WidgetTestDevices.h"
#include "framework/images/BatteryComponent.h"
#include "platform/declarative/Views.h"
#include "platform/graphics/Screen.h"
#include "platform/testsupport/GoldenImage.h"
#include "platform/widgetkit/WidgetFamilies.h"

#include <gtest/gtest.h>

#include <set>

namespace ampora {
namespace {

using namespace platform::declarative;
using platform::WidgetFamilies;
using platform::WidgetFamily;
using testing::entryOf;
using testing::firstDevices;

constexpr double scale = 2.0;

// Pictures and glyph parts are made for a screen of the test's scale, and made again afterwards.
class AmporaWidgetEntryViewTests : public ::testing::Test {
protected:
    AmporaWidgetEntryViewTests() { resetImages(); }
    ~AmporaWidgetEntryViewTests() override { resetImages(); }

    static void resetImages()
    {
        resetBatteryComponentImagesForTesting();
        DeviceImages::resetForTesting();
    }

    // Entries of one family side by side, 8 pt apart, as the host draws them.
    static platform::Bitmap sheet(WidgetFamily family, platform::ColorScheme scheme, const std::vector<SimpleEntry>& entries)
    {
        const platform::Size size = WidgetFamilies::size(family);
        std::vector<View> widgets;
        for (const auto& entry : entries)
            widgets.push_back(AmporaWidgetEntryView { entry }.body().frame(size.width, size.height));
        Environment environment;
        environment.colorScheme = scheme;
        environment.widgetFamily = family;
        const double width = entries.size() * size.width + (entries.size() - 1) * 8;
        return HStack(VerticalAlignment::top, 8, std::move(widgets)).renderBitmap({ width, size.height }, scale, environment);
    }

    platform::ScopedOverride<std::optional<platform::Screen::MainScreen>> m_screen { platform::Screen::mainScreenOverride(), platform::Screen::MainScreen { scale } };
};

TEST_F(AmporaWidgetEntryViewTests, FamiliesLookLikeTheirGoldens)
{
    struct Case {
        const char* golden;
        WidgetFamily family;
        std::vector<SimpleEntry> entries;
    };
    // Small: no devices (four bare tracks), one charging device at 50 %, five devices (the first
    // four: 49 % warm red, 50 % green and charging, 0 % without text, 100 %), and the failure text.
    // Medium: five devices. Large: five (one blank row) and seven (six rows).
    const Case cases[] = {
        { "Small", WidgetFamily::systemSmall,
            { entryOf({}), entryOf({ { "Mouse", 50, true, DeviceImageKind::mouse } }), entryOf(firstDevices(5)), entryOf(firstDevices(2), true) } },
        { "Medium", WidgetFamily::systemMedium, { entryOf(firstDevices(5)) } },
        { "Large", WidgetFamily::systemLarge, { entryOf(firstDevices(5)), entryOf(firstDevices(7)) } },
    };
    for (const auto& c : cases) {
        for (auto scheme : { platform::ColorScheme::light, platform::ColorScheme::dark }) {
            std::string name = std::string(c.golden) + (scheme == platform::ColorScheme::dark ? "Dark" : "Light");
            SCOPED_TRACE(name);
            EXPECT_TRUE(platform::GoldenImage::compare(sheet(c.family, scheme, c.entries), "extensions/widget/goldens/" + name + "@2x.png", 2));
        }
    }
}

TEST_F(AmporaWidgetEntryViewTests, BackgroundAndTracksFollowTheColourScheme)
{
    // Dark: a background of 28, 28, 30 and tracks of white at 30 %; light: white and black at 30 %.
    struct Case {
        platform::ColorScheme scheme;
        int background;
        int track;
    };
    const Case cases[] = { { platform::ColorScheme::dark, 28, 255 }, { platform::ColorScheme::light, 255, 0 } };
    for (const auto& c : cases) {
        auto widget = sheet(WidgetFamily::systemMedium, c.scheme, { entryOf({}) });
        EXPECT_NEAR(widget.greyAt(1, 1), c.background, 1);
        EXPECT_EQ(widget.alphaAt(1, 1), 255);

        // The top of an empty 100 pt ring's track, half its 12.5 pt line width down.
        Environment environment;
        environment.colorScheme = c.scheme;
        auto ring = ProgressRing { 0, WidgetStyle::greenColor, false, nullptr }.body().renderBitmap({ 100, 100 }, 1, environment);
        EXPECT_NEAR(ring.greyAt(50, 6), c.track, 1);
        EXPECT_NEAR(ring.alphaAt(50, 6), 0.3 * 255, 1);
        EXPECT_EQ(ring.alphaAt(50, 13), 0);
    }
}

TEST(ProgressRing, TrackArcIconAndBoltTakeTheirShareOfTheShorterSide)
{
    // A 100 × 60 ring: m = 60, line width 7.5, icon limit 24.
    auto icon = platform::Image::createWithDrawingHandler({ 40, 20 }, false, [](const platform::Rect&) { return true; });
    auto frames = ProgressRing { 0.5, WidgetStyle::greenColor, true, icon }.body().leafFrames({ 100, 60 }, Environment {});
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[0], (platform::Rect { 0, 0, 100, 60 }));           // the track: its stroke is inset by L/2 within
    EXPECT_EQ(frames[1], (platform::Rect { 23.75, 3.75, 52.5, 52.5 })); // the arc: the fitted square, inset by L/2
    EXPECT_EQ(frames[2], (platform::Rect { 38, 24, 24, 12 }));          // the icon: 24 wide at its own ratio
    // The bolt and its mask: 2 × L high, centred on the middle of the stroke at the top.
    for (int part : { 3, 4 }) {
        EXPECT_DOUBLE_EQ(frames[part].size.height, 15);
        EXPECT_DOUBLE_EQ(frames[part].minY() + frames[part].size.height / 2, 7.5 / 2);
    }
}

TEST(AmporaWidgetFamilyView, SlotsPerFamily)
{
    struct Case {
        WidgetFamily family;
        std::size_t devices;
        std::size_t slots;
        std::size_t blanks;
    };
    const Case cases[] = {
        { WidgetFamily::systemSmall, 0, 4, 4 },
        { WidgetFamily::systemSmall, 1, 1, 0 },
        { WidgetFamily::systemSmall, 2, 4, 2 },
        { WidgetFamily::systemSmall, 5, 4, 0 },
        { WidgetFamily::systemMedium, 1, 4, 3 },
        { WidgetFamily::systemMedium, 5, 4, 0 },
        { WidgetFamily::systemLarge, 5, 6, 1 },
        { WidgetFamily::systemLarge, 7, 6, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(WidgetFamilies::name(c.family)) + " with " + std::to_string(c.devices));
        AmporaWidgetFamilyView view { c.family, entryOf(firstDevices(c.devices)) };
        auto slots = view.slotDevices(c.family);
        ASSERT_EQ(slots.size(), c.slots);
        std::set<std::string> identifiers;
        std::size_t blanks = 0;
        for (std::size_t index = 0; index < slots.size(); ++index) {
            identifiers.insert(slots[index]->id());
            blanks += slots[index]->isEmpty();
            if (index < c.devices) {
                EXPECT_EQ(slots[index], view.entry.devices[index]);
            }
        }
        EXPECT_EQ(blanks, c.blanks);
        EXPECT_EQ(identifiers.size(), slots.size());
    }
}

}
}
