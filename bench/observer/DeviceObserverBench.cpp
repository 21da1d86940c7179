// allConnectedDevices over four sources, against the bare stable sort and de-duplication of the
// same devices (pre-extracted keys, no virtual calls) measured in the same run.

#include "bench/support/BaselineComparison.h"
#include "framework/model/FakeDevice.h"
#include "framework/observer/DeviceObserver.h"
#include "framework/observer/FakeDeviceProvider.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <unordered_set>

namespace {

using namespace ampora;

constexpr int sourceCount = 4;

// N devices spread over four sources, with some identifiers repeated across sources.
std::vector<DeviceList> makeSources(int deviceCount)
{
    // The generator is made anew with a fixed seed on each call, so both benchmarks get identical
    // devices for the same count.
    std::mt19937 random(42);
    std::vector<DeviceList> sources(sourceCount);
    for (int i = 0; i < deviceCount; ++i) {
        // Drawing from nine tenths of the count forces repeats: 10 devices share the identifiers 0
        // to 8, so at least two collide. The lower bound of 1 avoids a modulo by zero when the
        // count is 1, where 9 / 10 truncates to 0.
        int identifier = random() % std::max(1, deviceCount * 9 / 10);
        auto type = static_cast<DeviceType>(random() % 5);
        // Round robin over the sources: 10 devices are split 3, 3, 2 and 2.
        sources[i % sourceCount].push_back(FakeDevice::create({ .identifier = "device-" + std::to_string(identifier),
            .deviceName = "Device " + std::to_string(random() % 1000),
            .batteryPercentLevel = static_cast<std::uint16_t>(random() % 101),
            .type = type }));
    }
    return sources;
}

void BM_AllConnectedDevices(benchmark::State& state)
{
    auto observer = DeviceObserver::create();
    for (auto& devices : makeSources(static_cast<int>(state.range(0)))) {
        auto provider = std::make_shared<FakeDeviceProvider>();
        provider->setDevices(std::move(devices));
        observer->registerDeviceProvider(provider);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(observer->allConnectedDevices());
}

struct Plain {
    std::uint64_t kind;
    std::string name;
    std::string identifier;
    std::uint16_t level;
};

void BM_BareSortAndDeduplication(benchmark::State& state)
{
    // Keys are extracted here, outside the timed loop, source by source; that order decides ties
    // in the stable sort.
    std::vector<Plain> plain;
    for (const auto& devices : makeSources(static_cast<int>(state.range(0))))
        for (const auto& device : devices)
            plain.push_back({ device->sortOrder(), device->deviceName(), device->identifier(), device->batteryPercentLevel() });
    for (auto _ : state) {
        // The sort reorders the list and the filter moves strings out of it, so each iteration
        // needs its own copy. The copying is part of the measured time.
        auto sorted = plain;
        std::stable_sort(sorted.begin(), sorted.end(), [](const Plain& a, const Plain& b) {
            return a.kind != b.kind ? a.kind < b.kind : a.name < b.name;
        });
        // The first occurrence in sorted order stays: if one identifier appears with kinds 1 and
        // 4, the entry of kind 1 is kept.
        std::unordered_set<std::string> seen;
        std::vector<Plain> kept;
        for (auto& device : sorted)
            if (seen.insert(device.identifier).second)
                kept.push_back(std::move(device));
        benchmark::DoNotOptimize(kept);
    }
}

// Both benchmarks need the same arguments, because results are paired by the suffix of the name,
// such as /100.
BENCHMARK(BM_AllConnectedDevices)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_BareSortAndDeduplication)->Arg(10)->Arg(100)->Arg(1000);

}

int main(int argc, char** argv)
{
    return ampora::bench::runComparingWithBaselines(argc, argv, { { "BM_AllConnectedDevices", "BM_BareSortAndDeduplication" } });
}
