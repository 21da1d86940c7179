// Reading the preference entries of the shared suite (50 entries) when the file did not change (as
// editable copies and in the shared read-only form) and when it did, against decoding the same array from memory and parsing the file directly; and the
// delay from a write in another process to this process's delegate call, against the same write
// made in this process.

#include "bench/support/BaselineComparison.h"
#include "framework/preferences/PreferencesCenter.h"
#include "framework/preferences/SuiteDefaults.h"
#include "platform/testsupport/ChildProcess.h"
#include "platform/foundation/PropertyList.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <time.h>

namespace {

using namespace ampora;
using namespace std::chrono_literals;

constexpr int entryCount = 50;

// HOME pointed at a fresh folder while a benchmark runs.
struct TemporaryHome {
    // Must stay above the variable, whose initialiser reads this path. Destruction runs the other
    // way round, so HOME stops pointing here before the folder object goes.
    platform::TemporaryDirectory folder;
    platform::ScopedEnvironmentVariable home { "HOME", folder.path().string() };
};

// CLOCK_MONOTONIC is common to all processes of one machine and is not moved by clock adjustments,
// so a time taken in one process can be subtracted from a time taken in another.
long long monotonicNanoseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // The long long factor keeps the product in 64 bits: 2 s and 5 ns give 2000000005.
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

PreferenceEntryList makeEntries()
{
    PreferenceEntryList entries;
    for (int i = 0; i < entryCount; ++i)
        entries.push_back(std::make_shared<PreferenceEntry>("00-11-22-33-44-" + std::to_string(i), "Device " + std::to_string(i),
            i % 2 == 0, true, 20.0 + i, static_cast<uint64_t>(i)));
    return entries;
}

// Callers create a TemporaryHome first, so that the suite is looked up under the fresh folder.
// Storing the entries here gives every later read the same 50 to return.
std::shared_ptr<PreferencesCenter> makeCenter()
{
    auto center = PreferencesCenter::create(SuiteDefaults::suiteDefaults(), SuiteDefaults::suiteDefaultsPlistURL());
    center->setDevicePreferenceEntries(makeEntries());
    return center;
}

void BM_EntriesFileUnchanged(benchmark::State& state)
{
    TemporaryHome home;
    auto center = makeCenter();
    for (auto _ : state)
        benchmark::DoNotOptimize(center->devicePreferenceEntries());
}

// The shared read-only form that readers which change nothing use.
void BM_StoredEntriesFileUnchanged(benchmark::State& state)
{
    TemporaryHome home;
    auto center = makeCenter();
    for (auto _ : state)
        benchmark::DoNotOptimize(center->storedPreferenceEntries());
}

// Needs neither a home nor a center: the dictionaries are built once before the loop, and each
// iteration only turns them back into entry objects, which is the decoding part of a read without
// any file access.
void BM_EntriesDecodedFromMemory(benchmark::State& state)
{
    platform::Value::Array array;
    for (const auto& entry : makeEntries())
        array.emplace_back(entry->dictionaryRepresentation());
    platform::Value stored(std::move(array));
    for (auto _ : state) {
        PreferenceEntryList entries;
        for (const auto& element : *stored.arrayValue())
            entries.push_back(PreferenceEntry::fromDictionary(*element.dictionaryValue()));
        benchmark::DoNotOptimize(entries);
    }
}

void BM_EntriesFileChanged(benchmark::State& state)
{
    TemporaryHome home;
    auto center = makeCenter();
    std::string path = SuiteDefaults::suiteDefaultsPlistURL();
    // An arbitrary fixed start. The loop adds one nanosecond per iteration, so the first read sees
    // 1000000 s + 1 ns, the next + 2 ns, and no two consecutive reads meet the same modification
    // time.
    timespec stamp { 1000000, 0 };
    for (auto _ : state) {
        // Touching the file is the cause of the reread, not part of it, so it is kept out of the
        // timing.
        state.PauseTiming();
        // A new modification time is all a reader can tell of a change it did not make.
        ++stamp.tv_nsec;
        timespec times[2] = { stamp, stamp };
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(center->devicePreferenceEntries());
    }
}

void BM_EntriesParsedFromFile(benchmark::State& state)
{
    TemporaryHome home;
    // Only fills the file with the entries. The loop reads past it, straight from the path.
    auto center = makeCenter();
    std::string path = SuiteDefaults::suiteDefaultsPlistURL();
    for (auto _ : state) {
        auto file = platform::readPlistFile(path);
        PreferenceEntryList entries;
        for (const auto& element : *file->find("preferenceEntries")->arrayValue())
            entries.push_back(PreferenceEntry::fromDictionary(*element.dictionaryValue()));
        benchmark::DoNotOptimize(entries);
    }
}

// Turns the delegate callback into something a benchmark can block on. The lock and the condition
// variable let the callback arrive on a different thread from the one that waits.
class TimingDelegate : public PreferencesCenterDelegate {
public:
    void preferencesCenterDidUpdate() override
    {
        std::lock_guard lock(m_mutex);
        // A later call overwrites an earlier one, so only the newest time is kept.
        m_calledAt = monotonicNanoseconds();
        m_called.notify_all();
    }
    // The time of the next call after `since`.
    std::optional<long long> waitForCallAfter(long long since)
    {
        std::unique_lock lock(m_mutex);
        // The condition tests the stored time rather than a wake-up, so a call that came before
        // the wait began still counts, while one left from an earlier write does not. After 10 s
        // without such a call the result is empty.
        if (!m_called.wait_for(lock, 10s, [&] { return m_calledAt > since; }))
            return std::nullopt;
        return m_calledAt;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_called;
    long long m_calledAt { 0 };
};

void BM_WriteToDelegateOtherProcess(benchmark::State& state)
{
    TemporaryHome home;
    auto center = makeCenter();
    auto delegate = std::make_shared<TimingDelegate>();
    center->setDelegate(delegate);
    platform::ChildProcess peer({ USER_DEFAULTS_PEER, "write-on-request", SuiteDefaults::suiteName(), "showInMenuBar" });
    // Waiting for this line keeps the start of the peer out of the first measured write.
    if (peer.readLine() != "ready") {
        state.SkipWithError("the peer did not start");
        return;
    }
    double afterWrite = 0;
    for (auto _ : state) {
        peer.writeLine("write");
        auto reply = peer.readLine();
        long long before = 0, after = 0;
        // The reply carries two clock readings, taken before and after the write. With no reply
        // both stay 0 and the check below ends the benchmark.
        std::istringstream(reply.value_or("")) >> before >> after;
        auto called = delegate->waitForCallAfter(before);
        if (!reply || !called) {
            state.SkipWithError("no delegate call");
            return;
        }
        // Manual time is given in seconds: a call 250000 ns after the start of the write is
        // recorded as 0.00025.
        state.SetIterationTime((*called - before) / 1e9);
        // Summed in microseconds from the end of the write, to be averaged over the iterations
        // after the loop.
        afterWrite += (*called - after) / 1e3;
    }
    state.counters["us_after_rename"] = afterWrite / state.iterations();
}

void BM_WriteToDelegateThisProcess(benchmark::State& state)
{
    TemporaryHome home;
    auto center = makeCenter();
    auto delegate = std::make_shared<TimingDelegate>();
    center->setDelegate(delegate);
    auto writer = SuiteDefaults::suiteDefaults();
    int64_t value = 0;
    for (auto _ : state) {
        // Read before the write, so that a delegate call made while setInteger is still running
        // also counts as later.
        long long before = monotonicNanoseconds();
        // The number grows each time, so every write really changes the stored value.
        writer->setInteger(++value, "showInMenuBar");
        auto called = delegate->waitForCallAfter(before);
        if (!called) {
            state.SkipWithError("no delegate call");
            return;
        }
        state.SetIterationTime((*called - before) / 1e9);
    }
}

}

BENCHMARK(BM_EntriesFileUnchanged);
BENCHMARK(BM_StoredEntriesFileUnchanged);
BENCHMARK(BM_EntriesDecodedFromMemory);
BENCHMARK(BM_EntriesFileChanged);
BENCHMARK(BM_EntriesParsedFromFile);
// The reported time is the one passed to SetIterationTime, not the loop's own. These options
// become part of the benchmark's name, so both delegate benchmarks need the same ones to be
// paired.
BENCHMARK(BM_WriteToDelegateOtherProcess)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteToDelegateThisProcess)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return ampora::bench::runComparingWithBaselines(argc, argv,
        { { "BM_EntriesFileUnchanged", "BM_EntriesDecodedFromMemory" }, { "BM_StoredEntriesFileUnchanged", "BM_EntriesDecodedFromMemory" },
            { "BM_EntriesFileChanged", "BM_EntriesParsedFromFile" },
            { "BM_WriteToDelegateOtherProcess", "BM_WriteToDelegateThisProcess" } });
}
