/*
 * Checks the summary in two ways: its texts by calling the static functions on devices built
 * straight from power source descriptions, and its looks by comparing rendered bodies with golden
 * images. The image test puts a fake power source backend in place, so its observers get their
 * data from the test and not from the machine it runs on.
 */
#include "helper/menubar/MenuBarDeviceView.h"

#include "framework/sources/mac/MacDevice.h"
#include "helper/menubar/MacDeviceObserver.h"
#include "helper/menubar/MenuBarTestSupport.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/iokit/FakePowerSources.h"
#include "platform/iokit/PowerSources.h"
#include "platform/testsupport/GoldenImage.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ampora {
namespace {

using platform::Value;

TEST(MenuBarDeviceView, StatusLineFollowsThePowerSource)
{
    // Each row gives a raw description and both texts expected from it. The time rows lie on
    // either side of the 1 minute limit: 125 and 45 give a text, 0 and -1 give none. The full and
    // not charging rows carry a time of 30 as well, to show that it is ignored there.
    struct Case {
        const char* name;
        Value::Dictionary description;
        std::optional<std::string> statusLine;
        const char* powerSource;
    } cases[] = {
        { "on battery with 125 minutes left", { { "Power Source State", "Battery Power" }, { "Time to Empty", 125 } }, "2h 5m remaining", "Battery" },
        { "on battery without an estimate", { { "Power Source State", "Battery Power" }, { "Time to Empty", -1 } }, std::nullopt, "Battery" },
        { "full, whatever the estimates say",
            { { "Power Source State", "AC Power" }, { "Is Charged", true }, { "Is Charging", false }, { "Time to Full Charge", 30 }, { "Time to Empty", 90 } },
            "Fully Charged", "Power Adapter" },
        { "on the adapter, not charging", { { "Power Source State", "AC Power" }, { "Is Charging", false }, { "Time to Full Charge", 30 } }, "Battery Is Not Charging", "Power Adapter" },
        { "charging with 45 minutes to full", { { "Power Source State", "AC Power" }, { "Is Charging", true }, { "Time to Full Charge", 45 } }, "45m until fully charged", "Power Adapter" },
        { "charging with a time to full of 0", { { "Power Source State", "AC Power" }, { "Is Charging", true }, { "Time to Full Charge", 0 } }, std::nullopt, "Power Adapter" },
        { "charging with a time to full of -1", { { "Power Source State", "AC Power" }, { "Is Charging", true }, { "Time to Full Charge", -1 } }, std::nullopt, "Power Adapter" },
        { "an unknown source", { { "Power Source State", "Off Line" }, { "Time to Empty", 125 } }, std::nullopt, "Unknown" },
        { "an empty description", {}, std::nullopt, "Unknown" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MacDevice device { Value(c.description) };
        // Comparing optionals also tells a missing line from an empty one.
        EXPECT_EQ(MenuBarDeviceView::statusLine(device), c.statusLine);
        EXPECT_EQ(MenuBarDeviceView::powerSourceName(device), c.powerSource);
    }
}

// The summary as the menu lays it out: at least 300 points wide, as high as it wants.
TEST(MenuBarDeviceView, LooksLikeItsGoldens)
{
    platform::TestEnvironment environment;
    auto powerSources = std::make_shared<platform::FakePowerSources>();
    // Replaces the backend for the rest of this scope. Locals are destroyed in reverse order, so
    // the override ends before the environment declared above it does.
    platform::ScopedOverride<std::shared_ptr<platform::PowerSourcesBackend>> backend { platform::PowerSources::backendOverride(), powerSources };
    // One case for each kind of status line with an image: a time to empty, a time to full, and
    // "Fully Charged", which appears despite a time to full of 0.
    struct Case {
        const char* name;
        Value::Dictionary description;
    } cases[] = {
        { "OnBattery", { { "Current Capacity", 87 }, { "Max Capacity", 100 }, { "Power Source State", "Battery Power" }, { "Time to Empty", 125 } } },
        { "Charging", { { "Current Capacity", 42 }, { "Max Capacity", 100 }, { "Power Source State", "AC Power" }, { "Is Charging", true }, { "Time to Full Charge", 50 } } },
        { "Full", { { "Current Capacity", 100 }, { "Max Capacity", 100 }, { "Power Source State", "AC Power" }, { "Is Charged", true }, { "Time to Full Charge", 0 } } },
    };
    for (const auto& c : cases) {
        // The description is in place before the observer is created, and each case gets a new
        // observer, so no case starts with the state of the one before.
        powerSources->setDescriptions({ Value(c.description) });
        MenuBarDeviceView view(MacDeviceObserver::create());
        // Measured once per case in points, since the size does not depend on the scale; the scale
        // changes the pixels of the rendering alone.
        platform::Size ideal = view.body().sizeThatFits(platform::declarative::ProposedSize::ideal(), {});
        for (double scale : { 1.0, 2.0 }) {
            SCOPED_TRACE(::testing::Message() << c.name << " at " << scale);
            std::string golden = std::string("helper/menubar/goldens/Summary") + c.name + (scale == 1 ? "@1x.png" : "@2x.png");
            // A summary narrower than 300 points is widened to 300, and a wider one keeps its own
            // width so that its text is not squeezed.
            EXPECT_TRUE(platform::GoldenImage::compare(ampora::testing::renderInMenu([&] { return view.body(); }, { std::max(300.0, ideal.width), ideal.height }, scale), golden));
        }
    }
}

} // namespace
} // namespace ampora
