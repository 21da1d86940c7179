// The helper's refresh (merge, change test, low-battery rule, snapshots, pushes to every client
// over real sockets, the clients in processes of their own), without the observer's 0.5 s pacing, against building the list and its
// snapshots alone in the same run; and the helper's resident memory after start-up with the
// example world, against that of a minimal program.
#include "bench/support/BaselineComparison.h"
#include "bench/support/ProcFields.h"
#include "framework/model/FakeDevice.h"
#include "framework/observer/FakeDeviceProvider.h"
#include "framework/preferences/SuiteDefaults.h"
#include "framework/xpc/ConnectionConfiguration.h"
#include "helper/service/ConnectionCenter.h"
#include "platform/testsupport/ChildProcess.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"
#include "platform/usernotifications/NotificationRecorder.h"
#include "platform/widgetkit/WidgetReloadRecorder.h"
#include "platform/xpc/XPCListener.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace {

using namespace ampora;
namespace fs = std::filesystem;

DeviceList makeDevices(int count, uint16_t levelOfFirst)
{
    DeviceList devices;
    for (int i = 0; i < count; ++i) {
        devices.push_back(FakeDevice::create({ .identifier = "device-" + std::to_string(i), .deviceName = "Device " + std::to_string(i),
            .batteryPercentLevel = static_cast<uint16_t>(i == 0 ? levelOfFirst : 50 + i % 50), .type = static_cast<DeviceType>(i % 5) }));
    }
    return devices;
}

class CountingClient final : public DeviceObserverRemoteDelegate {
public:
    void didUpdateDevices(ConcreteDeviceList) override { ++updates; }
    std::atomic<int> updates { 0 };
};

constexpr const char* serviceName = "bench.helper.service";
// Clients open at most this many connections per process, under the listener's limit per peer.
constexpr int connectionsPerClientProcess = 10;

// This program as a client process: opens `count` connections to the service, prints "ready" and
// keeps them until standard input closes.
int runClients(int count)
{
    auto client = std::make_shared<CountingClient>();
    std::vector<std::shared_ptr<platform::XPCConnection>> connections;
    for (int i = 0; i < count; ++i) {
        auto connection = platform::XPCConnection::create(serviceName);
        configureClientConnection(*connection, client);
        connection->resume();
        connection->remoteObjectProxy().send("checkForUpdates", {});
        connections.push_back(connection);
    }
    std::printf("ready\n");
    std::fflush(stdout);
    char ignored;
    while (read(STDIN_FILENO, &ignored, 1) > 0) { }
    return 0;
}

// A helper's connection centre in a private home with `clientCount` clients connected over its
// listener from client processes; the bench program's own folder stands for the main application
// bundle.
struct Service {
    Service(benchmark::State& state, int clientCount)
    {
        const fs::path program = fs::read_symlink("/proc/self/exe");
        preferencesCenter = PreferencesCenter::create(SuiteDefaults::suiteDefaults(), std::nullopt);
        observer = DeviceObserver::create();
        center = ConnectionCenter::create(preferencesCenter, observer, { provider }, program.parent_path().string());
        listener = platform::XPCListener::create(serviceName);
        listener->setDelegate(center);
        listener->resume();
        for (int opened = 0; opened < clientCount; opened += connectionsPerClientProcess) {
            const int count = std::min(connectionsPerClientProcess, clientCount - opened);
            clients.push_back(std::make_unique<platform::ChildProcess>(std::vector<std::string> { program.string(), "--clients", std::to_string(count) }));
            clients.back()->readLine();
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (center->activeConnectionCount() < static_cast<size_t>(clientCount) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        if (center->activeConnectionCount() < static_cast<size_t>(clientCount))
            state.SkipWithError("the clients did not all connect");
    }
    ~Service() { listener->invalidate(); }

    platform::TemporaryDirectory home;
    platform::ScopedEnvironmentVariable homeVariable { "HOME", home.path().string() };
    platform::ScopedEnvironmentVariable runtimeVariable { "XDG_RUNTIME_DIR", home.path().string() };
    platform::NotificationRecorder notifications;
    platform::WidgetReloadRecorder widgetReloads;
    std::shared_ptr<FakeDeviceProvider> provider = std::make_shared<FakeDeviceProvider>();
    std::shared_ptr<PreferencesCenter> preferencesCenter;
    std::shared_ptr<DeviceObserver> observer;
    std::shared_ptr<ConnectionCenter> center;
    std::shared_ptr<platform::XPCListener> listener;
    std::vector<std::unique_ptr<platform::ChildProcess>> clients;
};

// Every iteration is a changed list (the first device's level alternates), so the whole refresh runs.
void BM_Refresh(benchmark::State& state)
{
    const int deviceCount = static_cast<int>(state.range(0));
    Service service(state, static_cast<int>(state.range(1)));
    const DeviceList lists[] = { makeDevices(deviceCount, 60), makeDevices(deviceCount, 61) };
    service.provider->setDevices(lists[0]);
    service.center->refreshDevices(*service.observer);
    size_t iteration = 0;
    for (auto _ : state) {
        service.provider->setDevices(lists[++iteration % 2]);
        service.center->refreshDevices(*service.observer);
    }
}

void BM_ListAndSnapshots(benchmark::State& state)
{
    auto observer = DeviceObserver::create();
    auto provider = std::make_shared<FakeDeviceProvider>();
    provider->setDevices(makeDevices(static_cast<int>(state.range(0)), 60));
    observer->registerDeviceProvider(provider);
    for (auto _ : state) {
        ConcreteDeviceList snapshots;
        for (auto& device : observer->allConnectedDevices())
            snapshots.push_back(ConcreteDevice::create(*device));
        benchmark::DoNotOptimize(snapshots);
    }
}

// Starts the program through a shell that prints its process identifier, waits for `readyLine`
// in its output (or its first line when empty) and reports its resident memory.
void measureResidentMemory(benchmark::State& state, const std::string& program, const std::string& readyLine)
{
    platform::TemporaryDirectory home;
    platform::ScopedEnvironmentVariable homeVariable("HOME", home.path().string());
    platform::ScopedEnvironmentVariable runtimeVariable("XDG_RUNTIME_DIR", home.path().string());
    platform::ScopedEnvironmentVariable worldVariable("DEVICE_WORLD_FILE", EXAMPLE_WORLD);
    platform::ScopedEnvironmentVariable busVariable("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    long resident = -1, unshared = -1, anonymous = -1;
    for (auto _ : state) {
        platform::ChildProcess process({ "/bin/sh", "-c", "( " + program + " ) 2>&1 & echo $!; wait $!" });
        pid_t pid = std::stoi(process.readLine().value_or("0"));
        while (auto line = process.readLine()) {
            if (line->find(readyLine) != std::string::npos)
                break;
        }
        const std::string proc = "/proc/" + std::to_string(pid);
        resident = ampora::bench::procFieldsSum(proc + "/status", { "VmRSS:" });
        unshared = ampora::bench::procFieldsSum(proc + "/smaps_rollup", { "Private_Clean:", "Private_Dirty:" });
        // What is the process's own (heaps, stacks, written pages of its libraries); the private
        // figure above also counts file pages that no other process happens to map.
        anonymous = ampora::bench::procFieldsSum(proc + "/smaps_rollup", { "Pss_Anon:" });
        kill(pid, SIGTERM);
    }
    state.counters["rss_kB"] = static_cast<double>(resident);
    state.counters["private_kB"] = static_cast<double>(unshared);
    state.counters["private_anonymous_kB"] = static_cast<double>(anonymous);
}

void BM_HelperResidentMemory(benchmark::State& state)
{
    const std::string helper = std::string(AMPORA_APP_BUNDLE) + "/Contents/Library/LoginItems/app.ampora.Ampora.Helper.app/Contents/MacOS/AmporaHelper";
    // The first refresh (0.5 s after start) reloads the widget's timelines.
    measureResidentMemory(state, "exec '" + helper + "'", "reload of all timelines");
}

void BM_MinimalProgramResidentMemory(benchmark::State& state)
{
    // A shell that stays itself (a background job's standard input is /dev/null, so it cannot wait
    // on a read).
    measureResidentMemory(state, "echo ready; while :; do sleep 30; done", "ready");
}

BENCHMARK(BM_Refresh)->Args({ 10, 0 })->Args({ 100, 0 })->Args({ 10, 1 })->Args({ 10, 20 })->Args({ 100, 1 })->Args({ 100, 20 })->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListAndSnapshots)->Args({ 10, 0 })->Args({ 100, 0 })->Args({ 10, 1 })->Args({ 10, 20 })->Args({ 100, 1 })->Args({ 100, 20 })->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HelperResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinimalProgramResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    if (argc == 3 && std::string_view(argv[1]) == "--clients")
        return runClients(std::stoi(argv[2]));
    return ampora::bench::runComparingWithBaselines(argc, argv,
        { { "BM_Refresh", "BM_ListAndSnapshots" }, { "BM_HelperResidentMemory", "BM_MinimalProgramResidentMemory", "rss_kB" },
            { "BM_HelperResidentMemory", "BM_MinimalProgramResidentMemory", "private_kB" },
            { "BM_HelperResidentMemory", "BM_MinimalProgramResidentMemory", "private_anonymous_kB" } });
}
