// The helper's memory and wake-ups with its status item shown, against a bare status item made with
// sd-bus alone (BareStatusItem), in the same run. Each program runs in a private home on a private
// session bus whose watcher this benchmark plays: resident memory (VmRSS) and private anonymous
// memory (Pss_Anon of /proc/<pid>/smaps_rollup) after start-up and after the popup menu has opened
// once (Activate), and the context switches of all its threads while nothing changes (a world
// without timed steps).
#include "bench/support/BaselineComparison.h"
#include "bench/support/ProcFields.h"
#include "framework/preferences/SuiteDefaults.h"
#include "platform/foundation/PropertyList.h"
#include "platform/testsupport/ChildProcess.h"
#include "platform/testsupport/PrivateBusDaemon.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <systemd/sd-bus.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto settleTime = 3s;
constexpr auto idleWindow = 10s;
constexpr auto menuTime = 1s;

sd_bus* connectTo(const std::string& address)
{
    sd_bus* bus = nullptr;
    // The bus's unique name comes with its Hello reply, so asking for it waits for the connection.
    const char* uniqueName = nullptr;
    // The address and the bus client flag have to be set before the start. On failure the
    // half-made connection is released and the caller gets null.
    if (sd_bus_new(&bus) < 0 || sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0
        || sd_bus_get_unique_name(bus, &uniqueName) < 0) {
        sd_bus_unref(bus);
        return nullptr;
    }
    return bus;
}

// org.kde.StatusNotifierWatcher on the private bus, served on a thread of its own.
class Watcher {
public:
    // The object and the name are in place before the constructor returns, so a program started
    // afterwards finds the watcher. If a step fails no thread starts, and waitForItem runs into
    // its timeout.
    explicit Watcher(const std::string& address)
        : m_bus(connectTo(address))
    {
        if (!m_bus || sd_bus_add_object_vtable(m_bus, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher", vtable, this) < 0
            || sd_bus_request_name(m_bus, "org.kde.StatusNotifierWatcher", 0) < 0)
            return;
        // Started in the body, when the stop flag, the mutex and the condition variable used by
        // the thread are already constructed.
        m_serving = std::thread([this] {
            while (!m_stop) {
                // Waits only once nothing is left to handle, and for at most 50 ms, which bounds
                // how long the destructor waits for an idle thread to see the stop flag.
                if (sd_bus_process(m_bus, nullptr) == 0)
                    sd_bus_wait(m_bus, 50'000);
            }
        });
    }
    // The thread is joined before the bus is closed because it uses the connection until its last
    // round. It is not joinable if the constructor gave up early.
    ~Watcher()
    {
        m_stop = true;
        if (m_serving.joinable())
            m_serving.join();
        sd_bus_flush_close_unref(m_bus);
    }

    std::optional<std::string> waitForItem(std::chrono::seconds timeout)
    {
        std::unique_lock lock(m_mutex);
        m_registered.wait_for(lock, timeout, [this] { return !m_item.empty(); });
        // Taking the name out leaves the field empty, so the next wait needs a new registration
        // instead of returning the old item again.
        return m_item.empty() ? std::nullopt : std::optional(std::exchange(m_item, {}));
    }

private:
    // Called from sd_bus_process on the serving thread, hence the lock. The name points into the
    // message, so it is copied into the string while the call is being handled.
    static int registerItem(sd_bus_message* call, void* userdata, sd_bus_error*)
    {
        auto* self = static_cast<Watcher*>(userdata);
        const char* name = nullptr;
        if (sd_bus_message_read(call, "s", &name) >= 0) {
            std::lock_guard lock(self->m_mutex);
            self->m_item = name;
            self->m_registered.notify_all();
        }
        return sd_bus_reply_method_return(call, "");
    }
    static int hostRegistered(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
    {
        // sd-bus takes a D-Bus boolean as an int, so 1 stands for true.
        return sd_bus_message_append(reply, "b", 1);
    }

    static constexpr sd_bus_vtable vtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("RegisterStatusNotifierItem", "s", "", registerItem, 0),
        SD_BUS_PROPERTY("IsStatusNotifierHostRegistered", "b", hostRegistered, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_VTABLE_END,
    };

    sd_bus* m_bus;
    std::thread m_serving;
    std::atomic<bool> m_stop { false };
    std::mutex m_mutex;
    std::condition_variable m_registered;
    std::string m_item;
};

// Each live thread's context switches so far, by thread id.
std::map<std::string, long> contextSwitches(pid_t pid)
{
    std::map<std::string, long> switches;
    // With an error code, failing to open the folder of a process that has already ended gives an
    // empty map instead of an exception.
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error))
        switches[task.path().filename()] = ampora::bench::procFieldsSum(task.path() / "status", { "voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:" });
    return switches;
}

// The switches between two samples of the threads alive at the second one (a thread that ended
// in between is not counted, nor taken away; one that started is counted whole).
long switchesBetween(const std::map<std::string, long>& before, const std::map<std::string, long>& after)
{
    long total = 0;
    for (const auto& [thread, count] : after) {
        auto earlier = before.find(thread);
        // Example: thread 10 goes from 5 to 9, thread 11 is new with 3, thread 12 has ended. The
        // total is 4 + 3 = 7.
        total += count - (earlier == before.end() ? 0 : earlier->second);
    }
    return total;
}

// The example world's first state of each section: nothing changes once the helper has started.
std::string writeStaticWorld(const fs::path& folder)
{
    auto world = platform::readPlistFile(EXAMPLE_WORLD);
    // Stays empty if the example cannot be read or is not a dictionary; an empty world is then
    // written. Sections that are not arrays, or have no steps, are left out.
    platform::Value::Dictionary sections;
    if (world && world->dictionaryValue()) {
        for (const auto& [name, steps] : *world->dictionaryValue()) {
            if (steps.arrayValue() && !steps.arrayValue()->empty())
                sections[name] = platform::Value::Array { steps.arrayValue()->front() };
        }
    }
    const std::string path = (folder / "world.plist").string();
    platform::writePlistFile(path, platform::Value(sections), platform::PlistFormat::xml);
    return path;
}

// Runs one program through start-up, an idle window and the opening of its menu, and publishes the
// readings as counters. The environment, the bus and the watcher are set up before the program
// starts, because it needs them from its first moments. Both programs go through the same steps,
// so their counters can be compared.
void measureStatusItem(benchmark::State& state, const std::string& program)
{
    platform::TemporaryDirectory home;
    fs::create_directories(home.path() / "runtime");
    // The runtime directory is expected to be accessible to its owner only.
    fs::permissions(home.path() / "runtime", fs::perms::owner_all);
    platform::ScopedEnvironmentVariable homeVariable("HOME", home.path().string());
    platform::ScopedEnvironmentVariable runtimeVariable("XDG_RUNTIME_DIR", (home.path() / "runtime").string());
    platform::ScopedEnvironmentVariable worldVariable("DEVICE_WORLD_FILE", writeStaticWorld(home.path()));
    {
        // Written once HOME points at the private folder, and synchronised before the program
        // starts, so that it finds the status item switched on.
        auto settings = ampora::SuiteDefaults::suiteDefaults();
        ampora::SuiteDefaults::setShowInMenuBar(*settings, true);
        settings->synchronize();
    }
    platform::ScopedEnvironmentVariable displayVariable("DISPLAY", std::nullopt);
    platform::ScopedEnvironmentVariable windowSystemVariable("AMPORA_WINDOW_SYSTEM", "offscreen");
    platform::PrivateBusDaemon daemon;
    platform::ScopedEnvironmentVariable busVariable("DBUS_SESSION_BUS_ADDRESS", daemon.address());
    // Declared after the daemon, and so destroyed before it: the watcher closes its connection
    // while the bus is still running.
    Watcher watcher(daemon.address());
    // A connection of its own for the Activate call, since the watcher's is in use on the serving
    // thread and an sd-bus connection must not be used by two threads at once.
    sd_bus* host = connectTo(daemon.address());

    long startupResident = 0, startupPrivate = 0, menuResident = 0, menuPrivate = 0, idleSwitches = 0;
    for (auto _ : state) {
        const std::string log = (home.path() / "program.log").string();
        // The shell sends the program's errors to the log, with the program as $0 and the log as
        // $1. Because of exec the program takes over the shell's process, so the id read below is
        // that of the program being measured.
        platform::ChildProcess process({ "/bin/sh", "-c", "exec \"$0\" 2>\"$1\"", program, log });
        const pid_t pid = process.processIdentifier();
        const std::string proc = "/proc/" + std::to_string(pid);
        auto item = watcher.waitForItem(30s);
        // The log is printed before the benchmark is marked as failed. The counters then keep
        // their zeros.
        if (!item || !host) {
            std::ifstream output(log);
            std::fprintf(stderr, "%s", std::string(std::istreambuf_iterator<char>(output), {}).c_str());
            state.SkipWithError("the status item did not register with the watcher (its log is above)");
            break;
        }
        std::this_thread::sleep_for(settleTime);
        startupResident = ampora::bench::procFieldsSum(proc + "/status", { "VmRSS:" });
        startupPrivate = ampora::bench::procFieldsSum(proc + "/smaps_rollup", { "Pss_Anon:" });

        // Sampled before the menu is opened, so the switches caused by Activate stay out of the
        // idle count.
        const auto before = contextSwitches(pid);
        std::this_thread::sleep_for(idleWindow);
        idleSwitches = switchesBetween(before, contextSwitches(pid));

        sd_bus_error error = SD_BUS_ERROR_NULL;
        // Addressed to the name the item registered with the watcher. The call blocks until the
        // item answers or the call fails; the pause after it gives the menu time to appear before
        // memory is read again.
        if (sd_bus_call_method(host, item->c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", &error, nullptr, "ii", 100, 100) < 0)
            state.SkipWithError(("Activate failed: " + std::string(error.message ? error.message : "?")).c_str());
        sd_bus_error_free(&error);
        std::this_thread::sleep_for(menuTime);
        menuResident = ampora::bench::procFieldsSum(proc + "/status", { "VmRSS:" });
        menuPrivate = ampora::bench::procFieldsSum(proc + "/smaps_rollup", { "Pss_Anon:" });
    }
    sd_bus_flush_close_unref(host);
    state.counters["startup_rss_kB"] = static_cast<double>(startupResident);
    state.counters["startup_pss_anon_kB"] = static_cast<double>(startupPrivate);
    state.counters["menu_rss_kB"] = static_cast<double>(menuResident);
    state.counters["menu_pss_anon_kB"] = static_cast<double>(menuPrivate);
    state.counters["idle_switches"] = static_cast<double>(idleSwitches);
}

void BM_HelperStatusItem(benchmark::State& state)
{
    measureStatusItem(state, std::string(AMPORA_APP_BUNDLE) + "/Contents/Library/LoginItems/app.ampora.Ampora.Helper.app/Contents/MacOS/AmporaHelper");
}

void BM_BareStatusItem(benchmark::State& state)
{
    measureStatusItem(state, BARE_STATUS_ITEM);
}

// One iteration takes at least 14 s, the sum of the three pauses, so the count is fixed instead of
// being left to the library.
BENCHMARK(BM_HelperStatusItem)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_BareStatusItem)->Iterations(1)->Unit(benchmark::kSecond);

}

int main(int argc, char** argv)
{
    std::vector<ampora::bench::Comparison> comparisons;
    // Each entry names a counter, so memory and switches are compared; the run time, which is
    // mostly pauses, is not.
    for (const char* counter : { "startup_rss_kB", "startup_pss_anon_kB", "menu_rss_kB", "menu_pss_anon_kB", "idle_switches" })
        comparisons.push_back({ "BM_HelperStatusItem", "BM_BareStatusItem", counter });
    return ampora::bench::runComparingWithBaselines(argc, argv, comparisons);
}
