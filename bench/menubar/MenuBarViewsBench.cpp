// The menu's battery summary and one device row, laid out and rendered at 2x as the menu shows
// them (300 points wide), against drawing the same battery glyph alone at 2x in the same run.

#include "bench/support/BaselineComparison.h"
#include "framework/images/BatteryImageFactory.h"
#include "framework/images/DeviceImages.h"
#include "framework/model/FakeDevice.h"
#include "helper/menubar/DeviceMenuItemDeclarativeView.h"
#include "helper/menubar/MacDeviceObserver.h"
#include "helper/menubar/MenuBarDeviceView.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/graphics/Screen.h"
#include "platform/iokit/FakePowerSources.h"
#include "platform/iokit/PowerSources.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using namespace ampora;
using namespace platform::declarative;

// Views are rebuilt from their models in each iteration, so the timing covers building, layout and
// rendering. The observer, the device and its picture are made once, ahead of the loop.
void BM_SummaryAndRowAt2x(benchmark::State& state)
{
    platform::ScopedOverride screen(platform::Screen::mainScreenOverride(), platform::Screen::MainScreen { 2.0 });
    platform::TestEnvironment environment;
    auto powerSources = std::make_shared<platform::FakePowerSources>();
    // The fake battery stands at 87 of 100, discharging, with 125 minutes (2 h 5 min) left, which
    // gives the summary fixed data to show whatever machine runs it.
    powerSources->setDescriptions({ platform::Value::Dictionary {
        { "Current Capacity", 87 }, { "Max Capacity", 100 }, { "Power Source State", "Battery Power" }, { "Time to Empty", 125 } } });
    platform::ScopedOverride<std::shared_ptr<platform::PowerSourcesBackend>> backend { platform::PowerSources::backendOverride(), powerSources };
    // Created after the backend override is in place, so that whatever it reads from the power
    // sources comes from the fake battery.
    auto observer = MacDeviceObserver::create();
    auto device = FakeDevice::create({ .identifier = "mouse", .deviceName = "Magic Mouse", .batteryPercentLevel = 80, .icon = DeviceImages::image(DeviceImageKind::mouse) });
    Environment values;
    for (auto _ : state) {
        View summary = MenuBarDeviceView(observer).body();
        platform::Size ideal = summary.sizeThatFits(ProposedSize::ideal(), values);
        // 300 points is a minimum, not a fixed width: an ideal width of 260 is drawn at 300, one
        // of 340 stays 340. The height is the ideal one.
        benchmark::DoNotOptimize(summary.renderBitmap({ std::max(300.0, ideal.width), ideal.height }, 2.0, values));
        benchmark::DoNotOptimize(DeviceMenuItemDeclarativeView(device).body().renderBitmap({ 300, 20 }, 2.0, values));
    }
}

void BM_GlyphAloneAt2x(benchmark::State& state)
{
    platform::ScopedOverride screen(platform::Screen::mainScreenOverride(), platform::Screen::MainScreen { 2.0 });
    // Level 80 is that of the mouse in the row. The image is requested inside the loop, so its
    // making counts as well as its rasterising.
    for (auto _ : state)
        benchmark::DoNotOptimize(BatteryImageFactory::image(80, false, false)->renderBitmap(2.0));
}

BENCHMARK(BM_SummaryAndRowAt2x);
BENCHMARK(BM_GlyphAloneAt2x);

} // namespace

int main(int argc, char** argv)
{
    return ampora::bench::runComparingWithBaselines(argc, argv, { { "BM_SummaryAndRowAt2x", "BM_GlyphAloneAt2x" } });
}
