// The battery glyph made and rasterised at 2x, against filling the same 26 × 12 pt rounded
// rectangle into a context of the same size; a cached device picture lookup, against a bare
// lookup in an image cache of the same kind. Both baselines run in the same process.

#include "bench/support/BaselineComparison.h"
#include "framework/images/BatteryImageFactory.h"
#include "framework/images/DeviceImages.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageCache.h"
#include "platform/graphics/Screen.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace ampora;

void BM_GlyphAt2x(benchmark::State& state)
{
    platform::ScopedOverride screen(platform::Screen::mainScreenOverride(), platform::Screen::MainScreen { 2.0 });
    std::uint8_t level = 0;
    for (auto _ : state) {
        auto glyph = BatteryImageFactory::image(level, level % 3 == 0, level % 3 == 1);
        benchmark::DoNotOptimize(glyph->renderBitmap(2.0));
        level = std::uint8_t((level + 7) % 101);
    }
}

void BM_RoundedRectAt2x(benchmark::State& state)
{
    for (auto _ : state) {
        auto context = platform::GraphicsContext::createBitmapContext(52, 24, platform::PixelFormat::argb32, 2.0);
        context->fill(platform::Path::roundedRect({ 0, 0, 26, 12 }, 3, 3));
        benchmark::DoNotOptimize(context->bitmap());
    }
}

void BM_CachedPicture(benchmark::State& state)
{
    DeviceImages::image(DeviceImageKind::airpodsProCase);
    for (auto _ : state)
        benchmark::DoNotOptimize(DeviceImages::image(DeviceImageKind::airpodsProCase));
}

void BM_BareCacheLookup(benchmark::State& state)
{
    platform::ImageCache<std::string> cache;
    cache.setObject(DeviceImages::image(DeviceImageKind::airpodsProCase), "airpodsProCase");
    const std::string key = "airpodsProCase";
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.object(key));
}

BENCHMARK(BM_GlyphAt2x);
BENCHMARK(BM_RoundedRectAt2x);
BENCHMARK(BM_CachedPicture);
BENCHMARK(BM_BareCacheLookup);

} // namespace

int main(int argc, char** argv)
{
    return ampora::bench::runComparingWithBaselines(argc, argv,
        { { "BM_GlyphAt2x", "BM_RoundedRectAt2x" }, { "BM_CachedPicture", "BM_BareCacheLookup" } });
}
