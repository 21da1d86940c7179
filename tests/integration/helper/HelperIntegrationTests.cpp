#include "platform/testsupport/ChildProcess.h"
#include "platform/foundation/PropertyList.h"
#include "platform/testsupport/PrivateBusDaemon.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"
#include "tests/integration/support/BundleTreeTest.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <thread>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string batteryIdentifier = "SIM-BAT";

// A battery that falls 25 -> 21 -> 20 -> 19 % every 1.5 s: the threshold (20) is reached once.
platform::Value drainingWorld()
{
    platform::Value::Array steps;
    const std::pair<double, int> levels[] = { { 0, 25 }, { 1.5, 21 }, { 3, 20 }, { 4.5, 19 } };
    for (auto [at, level] : levels)
        steps.push_back(platform::Value::Dictionary { { "at", at }, { "state", platform::Value::Array { ampora::integration::battery(level) } } });
    return platform::Value::Dictionary { { "powerSources", steps } };
}

platform::Value steps(std::vector<std::pair<double, platform::Value>> states)
{
    platform::Value::Array array;
    for (auto& [at, state] : states)
        array.push_back(platform::Value::Dictionary { { "at", at }, { "state", std::move(state) } });
    return array;
}

platform::Value earbuds(double level)
{
    auto battery = [](int type, double level, int state) {
        return platform::Value::Dictionary { { "batteryType", type }, { "batteryLevel", level }, { "batteryState", state } };
    };
    const std::string identifier = "6F1C2A40-0000-4000-8000-000000000003";
    return platform::Value::Dictionary {
        { "records", platform::Value::Array { platform::Value::Dictionary {
            { "identifier", identifier }, { "paired", true },
            { "advertisementFields", platform::Value::Dictionary {
                { "model", "Device1,8206" },
                { "batteryInfo", platform::Value::Array { battery(2, level, 1), battery(3, level, 1), battery(1, 0.5, 2) } },
            } },
        } } },
        { "peers", platform::Value::Array { platform::Value::Dictionary {
            { "identifier", identifier }, { "addressString", "AA:BB:CC:00:00:03" }, { "name", "Earbuds" }, { "pairingState", true },
        } } },
    };
}

platform::Value phone(int level)
{
    return platform::Value::Array { platform::Value::Dictionary {
        { "UniqueDeviceID", "00008030-0001" }, { "DeviceName", "Phone" }, { "ProductType", "iPhone12,1" },
        { "BatteryCurrentCapacity", level }, { "BatteryIsCharging", false }, { "ExternalConnected", false },
    } };
}

// A steady computer battery; a keyboard, earbuds (both buds, so one row) and a phone that fall from 25 % to 20 % at 1 s.
// Their sources change their devices in place: the earbuds on the advertisement, the phone at its
// next timed read (30 s), the keyboard's wrapper reads its HID record at the next refresh.
platform::Value fallingDevicesWorld()
{
    return platform::Value::Dictionary {
        { "powerSources", ampora::integration::steady(platform::Value::Array { ampora::integration::battery(80) }) },
        { "bluetooth", steps({ { 0, ampora::integration::keyboard(0.25) }, { 1, ampora::integration::keyboard(0.20) } }) },
        { "nearby", steps({ { 0, earbuds(0.25) }, { 1, earbuds(0.20) } }) },
        { "mobileDevices", steps({ { 0, phone(25) }, { 1, phone(20) } }) },
    };
}

// Lines of a client until one for which `isLast` holds (included) or the deadline.
std::vector<std::string> linesUntil(platform::ChildProcess& process, const std::function<bool(const std::string&)>& isLast, std::chrono::seconds timeout = 30s)
{
    std::vector<std::string> lines;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        auto line = process.readLine(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
        if (!line)
            break;
        lines.push_back(*line);
        if (isLast(*line))
            break;
    }
    return lines;
}

std::vector<std::string> linesUntil(platform::ChildProcess& process, const std::string& last, std::chrono::seconds timeout = 30s)
{
    return linesUntil(process, [&](const std::string& line) { return line == last; }, timeout);
}

size_t countContaining(const std::vector<std::string>& lines, const std::string& text)
{
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// The built bundle tree copied into a temporary folder, with the test client inside it; a private
// home and runtime folder; the helper started there on a simulated battery.
class HelperProcess : public testing::Test {
protected:
    void SetUp() override
    {
        fs::copy(AMPORA_APP_BUNDLE, m_bundle, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        fs::copy_file(HELPER_TEST_CLIENT, m_bundle / "Contents/MacOS/HelperTestClient");
        fs::create_directories(m_home);
        fs::create_directories(m_runtime);
        fs::permissions(m_runtime, fs::perms::owner_all);
        ASSERT_TRUE(platform::writePlistFile(m_world.string(), drainingWorld(), platform::PlistFormat::xml));
    }

    struct Helper {
        std::unique_ptr<platform::ChildProcess> process;
        pid_t pid = 0;
        std::vector<std::string> lines;
    };

    // `limits`: shell commands (ulimit) that set the helper's resource limits. The helper's log
    // comes through the pipe, or, for a test that does not read it while the helper works (a full
    // pipe would stop every thread that logs), goes to m_log.
    Helper startHelper(const std::string& limits = "", bool logToFile = false)
    {
        const fs::path helper = m_bundle / "Contents/Library/LoginItems/app.ampora.Ampora.Helper.app/Contents/MacOS/AmporaHelper";
        const std::string output = logToFile ? " >\"" + m_log.string() + "\" 2>&1" : " 2>&1";
        // The shell prints its process identifier and becomes the helper, so the child process is the
        // helper itself and never outlives the test.
        Helper started;
        started.process = std::make_unique<platform::ChildProcess>(std::vector<std::string> {
            "/bin/sh", "-c", limits + "echo $$; exec \"$0\"" + output, helper.string() });
        auto pid = started.process->readLine();
        started.pid = pid ? std::stoi(*pid) : 0;
        return started;
    }

    // Reads the helper's log until its socket exists.
    void waitForListener(Helper& helper)
    {
        const fs::path socket = m_runtime / "mach" / "app.ampora.Ampora.Helper";
        auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!fs::exists(socket) && std::chrono::steady_clock::now() < deadline) {
            if (auto line = helper.process->readLine(20ms))
                helper.lines.push_back(*line);
        }
        ASSERT_TRUE(fs::exists(socket));
    }

    // Reads the helper's log until it has a line containing each text (true) or the deadline.
    static bool readUntilAll(Helper& helper, const std::vector<std::string>& texts, std::chrono::seconds timeout)
    {
        auto seenAll = [&] {
            return std::all_of(texts.begin(), texts.end(), [&](const std::string& text) { return countContaining(helper.lines, text) > 0; });
        };
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!seenAll() && std::chrono::steady_clock::now() < deadline) {
            auto line = helper.process->readLine(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
            if (!line)
                return false;
            helper.lines.push_back(*line);
        }
        return seenAll();
    }

    // Ends the helper with SIGTERM and reads the rest of its log.
    static void stop(Helper& helper)
    {
        ASSERT_EQ(kill(helper.pid, SIGTERM), 0);
        while (auto line = helper.process->readLine(30s))
            helper.lines.push_back(*line);
        EXPECT_EQ(helper.process->waitForExit(), 0);
    }

    // Ends a helper that logs to m_log and answers every line it logged.
    std::vector<std::string> stopHelperLoggingToFile(Helper& helper)
    {
        EXPECT_EQ(kill(helper.pid, SIGTERM), 0);
        EXPECT_EQ(helper.process->waitForExit(), 0);
        std::vector<std::string> lines;
        std::ifstream log(m_log);
        for (std::string line; std::getline(log, line);)
            lines.push_back(line);
        return lines;
    }

    // A hostile client inside the bundle (so that the helper accepts it) that has done its worst.
    std::unique_ptr<platform::ChildProcess> startHostile(const std::string& mode, int connections)
    {
        const fs::path client = m_bundle / "Contents/MacOS/HostileTestClient";
        if (!fs::exists(client))
            fs::copy_file(HOSTILE_TEST_CLIENT, client);
        auto process = std::make_unique<platform::ChildProcess>(std::vector<std::string> { client.string(), mode, std::to_string(connections) });
        auto ready = process->readLine();
        EXPECT_TRUE(ready && ready->starts_with("ready")) << mode;
        return process;
    }

    // The reply a new client gets to its request; a refresh's push ("update ...") may come first.
    std::string servedAnswer()
    {
        platform::ChildProcess client({ (m_bundle / "Contents/MacOS/HelperTestClient").string() });
        auto lines = linesUntil(client, [](const std::string& line) { return !line.starts_with("update "); });
        return lines.empty() ? "nothing" : lines.back();
    }

    // A number from /proc/<helper>/status ("VmRSS:", "Threads:").
    static long status(const Helper& helper, const std::string& field)
    {
        std::ifstream status("/proc/" + std::to_string(helper.pid) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with(field))
                return std::stol(line.substr(field.size()));
        }
        return -1;
    }

    // Waits until the helper's threads are at most `count`; answers the last count seen.
    static long waitForThreads(const Helper& helper, long count)
    {
        long threads = status(helper, "Threads:");
        for (auto until = std::chrono::steady_clock::now() + 10s; threads > count && std::chrono::steady_clock::now() < until;) {
            ::poll(nullptr, 0, 20); // another process's threads: sampled, nothing to wait on
            threads = status(helper, "Threads:");
        }
        return threads;
    }

    platform::TemporaryDirectory m_folder;
    const fs::path m_bundle = m_folder.path() / "Ampora.app";
    const fs::path m_home = m_folder.path() / "home";
    const fs::path m_runtime = m_folder.path() / "runtime";
    const fs::path m_world = m_folder.path() / "world.plist";
    const fs::path m_log = m_folder.path() / "helper.log";
    platform::ScopedEnvironmentVariable m_homeVariable { "HOME", m_home.string() };
    platform::ScopedEnvironmentVariable m_runtimeVariable { "XDG_RUNTIME_DIR", m_runtime.string() };
    platform::ScopedEnvironmentVariable m_worldVariable { "DEVICE_WORLD_FILE", m_world.string() };
    platform::ScopedEnvironmentVariable m_busVariable { "DBUS_SESSION_BUS_ADDRESS", std::nullopt };
    platform::ScopedEnvironmentVariable m_debugVariable { "PLATFORM_LOG_DEBUG", "1" };
};

TEST_F(HelperProcess, ServesClientsInItsBundleAndNotifiesOnceAtTheThreshold)
{
    auto helper = startHelper();
    ASSERT_GT(helper.pid, 0);
    waitForListener(helper);

    const std::string insideClient = (m_bundle / "Contents/MacOS/HelperTestClient").string();
    platform::ChildProcess first({ insideClient });
    platform::ChildProcess second({ insideClient });
    platform::ChildProcess outside({ HELPER_TEST_CLIENT });

    const std::string lastUpdate = "update " + batteryIdentifier + ":19";
    for (auto* client : { &first, &second }) {
        auto lines = linesUntil(*client, lastUpdate);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front().rfind("devices " + batteryIdentifier + ":", 0), 0u) << lines.front();
        for (int level : { 21, 20, 19 })
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "update " + batteryIdentifier + ":" + std::to_string(level)), 1) << level;
        EXPECT_EQ(countContaining(lines, "invalidated") + countContaining(lines, "interrupted"), 0u);
    }
    auto refused = linesUntil(outside, "invalidated", 10s);
    EXPECT_EQ(std::count(refused.begin(), refused.end(), "invalidated"), 1);
    EXPECT_EQ(countContaining(refused, "devices"), 0u);
    EXPECT_EQ(countContaining(refused, "update"), 0u);

    stop(helper);
    const auto& helperLines = helper.lines;
    EXPECT_EQ(countContaining(helperLines, "did accept new connection"), 2u);
    EXPECT_EQ(countContaining(helperLines, "refusing connection"), 1u);
    EXPECT_EQ(countContaining(helperLines, "notification " + batteryIdentifier + " from Ampora: Low Battery on "), 1u);
    EXPECT_EQ(countContaining(helperLines, "succesfully sent low battery notification for device " + batteryIdentifier), 1u);
    EXPECT_EQ(countContaining(helperLines, "terminating on signal 15"), 1u);

    const fs::path suite = m_home / "Library/Group Containers/QZ7M3X9T4P.app.ampora.Ampora/Library/Preferences/QZ7M3X9T4P.app.ampora.Ampora.plist";
    auto stored = platform::readPlistFile(suite.string());
    ASSERT_TRUE(stored);
    auto* entries = stored->find("preferenceEntries") ? stored->find("preferenceEntries")->arrayValue() : nullptr;
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    const auto& entry = entries->front();
    EXPECT_EQ(*entry.find("deviceIdentifier")->stringValue(), batteryIdentifier);
    EXPECT_EQ(entry.find("notificationsEnabled")->boolValue(), true);
    EXPECT_EQ(entry.find("isVisible")->boolValue(), true);
    EXPECT_EQ(entry.find("notificationPercentage")->realValue(), 20.0);
    EXPECT_EQ(entry.find("sortOrder")->unsignedValue(), 0u);
}

// Every source that changes its devices in place: each fall is noticed, notified once and
// reloads the widget in the refresh that saw it.
TEST_F(HelperProcess, EveryDeviceThatFallsToItsThresholdIsNotified)
{
    ASSERT_TRUE(platform::writePlistFile(m_world.string(), fallingDevicesWorld(), platform::PlistFormat::xml));
    auto helper = startHelper();
    ASSERT_GT(helper.pid, 0);
    const std::vector<std::string> falls = { "Earbuds", "Phone", "Keyboard" };
    std::vector<std::string> notified;
    for (const auto& name : falls)
        notified.push_back(" from Ampora: Low Battery on " + name + ": 20% of battery remaining");
    const bool allNotified = readUntilAll(helper, notified, 90s);
    stop(helper);
    ASSERT_TRUE(allNotified) << testing::PrintToString(helper.lines);

    const auto& lines = helper.lines;
    for (const auto& name : falls) {
        SCOPED_TRACE(name);
        EXPECT_EQ(countContaining(lines, " from Ampora: Low Battery on " + name + ": 20% of battery remaining"), 1u);
    }
    // The refresh that posted a notification also reloaded the widget.
    for (size_t index = 0; index < lines.size(); ++index) {
        if (lines[index].find("posting low battery notification for device") == std::string::npos)
            continue;
        auto next = std::find_if(lines.begin() + index, lines.end(), [](const std::string& line) {
            return line.find("reload of all timelines") != std::string::npos || line.find("did receive call to refresh devices") != std::string::npos;
        });
        ASSERT_NE(next, lines.end()) << lines[index];
        EXPECT_NE(next->find("reload of all timelines"), std::string::npos) << lines[index];
    }
    EXPECT_EQ(countContaining(lines, " from Ampora: Low Battery on "), falls.size());
}

// A second helper in the same home and runtime folder ends at once; the first serves alone.
TEST_F(HelperProcess, ASecondHelperEndsAtOnce)
{
    auto first = startHelper();
    waitForListener(first);
    auto second = startHelper();
    std::vector<std::string> secondLines;
    while (auto line = second.process->readLine(30s))
        secondLines.push_back(*line);
    EXPECT_EQ(second.process->waitForExit(5s), 1);
    EXPECT_EQ(countContaining(secondLines, "another helper serves app.ampora.Ampora.Helper or it cannot be served; this one ends"), 1u);
    EXPECT_EQ(countContaining(secondLines, "did start device observer"), 0u);

    platform::ChildProcess client({ (m_bundle / "Contents/MacOS/HelperTestClient").string() });
    auto lines = linesUntil(client, "update " + batteryIdentifier + ":19");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "update " + batteryIdentifier + ":19");
    stop(first);
    EXPECT_EQ(countContaining(first.lines, "notification " + batteryIdentifier + " from Ampora: Low Battery on "), 1u);
}

// The phone stack is mapped only once the mux daemon's socket exists: before, the helper (and so
// every program that links the framework) has none of it. With no display it draws nothing, so
// it never maps the graphics stack, even after its first refresh has made the devices' images,
// nor the X client libraries.
TEST_F(HelperProcess, MapsThePhoneStackOnlyOnceTheMuxSocketAppearsAndNoGraphicsStackWithoutADisplay)
{
    const fs::path socketPath = m_folder.path() / "usbmuxd";
    platform::ScopedEnvironmentVariable muxAddress("USBMUXD_SOCKET_ADDRESS", "UNIX:" + socketPath.string());
    platform::ScopedEnvironmentVariable noDisplay("DISPLAY", std::nullopt);
    auto helper = startHelper();
    ASSERT_GT(helper.pid, 0);
    waitForListener(helper);
    ASSERT_TRUE(readUntilAll(helper, { "reload of all timelines" }, 20s)) << testing::PrintToString(helper.lines);
    auto mapped = [&](const std::string& name) {
        std::ifstream maps("/proc/" + std::to_string(helper.pid) + "/maps");
        for (std::string line; std::getline(maps, line);) {
            if (line.find(name) != std::string::npos)
                return true;
        }
        return false;
    };
    const char* withoutADisplay[] = { "GraphicsStack.so", "libcairo", "libpango", "libpng", "libglib", "libfontconfig",
        "libxcb", "libxkbcommon", "libXau", "libXdmcp" };
    for (const char* library : { "MobileDeviceStack.so", "libimobiledevice", "libusbmuxd", "libssl", "libgnutls" })
        EXPECT_FALSE(mapped(library)) << library;
    for (const char* library : withoutADisplay)
        EXPECT_FALSE(mapped(library)) << library;

    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    const int daemon = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(bind(daemon, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(daemon, 4), 0);
    EXPECT_TRUE(readUntilAll(helper, { "loaded the mobile-device stack from " }, 20s)) << testing::PrintToString(helper.lines);
    EXPECT_TRUE(mapped("MobileDeviceStack.so"));
    EXPECT_TRUE(mapped("libimobiledevice"));
    // Serving the list sends the devices' icons as the PNG data they were made from.
    EXPECT_EQ(servedAnswer().rfind("devices ", 0), 0u);
    for (const char* library : withoutADisplay)
        EXPECT_FALSE(mapped(library)) << library;
    stop(helper);
    close(daemon);
}

// The helper on the real Bluetooth backend: no device world, the system bus a private daemon's,
// where the tests' own BlueZ (FakeBlueZServer) serves a headset.
class HelperOverBlueZ : public HelperProcess {
protected:
    void SetUp() override
    {
        HelperProcess::SetUp();
        auto ready = m_bluez.readLine();
        ASSERT_EQ(ready, "ready");
    }

    platform::PrivateBusDaemon m_daemon;
    platform::ChildProcess m_bluez { { FAKE_BLUEZ_SERVER, m_daemon.address() } };
    platform::ScopedEnvironmentVariable m_systemBusVariable { "DBUS_SYSTEM_BUS_ADDRESS", m_daemon.address() };
    platform::ScopedEnvironmentVariable m_noWorldVariable { "DEVICE_WORLD_FILE", std::nullopt };
};

TEST_F(HelperOverBlueZ, ShowsTheHeadsetAndNotifiesWhenItFallsToTheThreshold)
{
    const std::string headset = "aa-bb-cc-dd-ee-01";
    auto helper = startHelper();
    ASSERT_GT(helper.pid, 0);
    waitForListener(helper);

    platform::ChildProcess client({ (m_bundle / "Contents/MacOS/HelperTestClient").string() });
    auto first = linesUntil(client, [&](const std::string& line) { return line.find(headset + ":25") != std::string::npos; });
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first.back().find(headset + ":25"), std::string::npos) << testing::PrintToString(first);

    ASSERT_TRUE(m_bluez.writeLine("battery AA:BB:CC:DD:EE:01 19"));
    auto fallen = linesUntil(client, [&](const std::string& line) { return line.find(headset + ":19") != std::string::npos; });
    ASSERT_FALSE(fallen.empty());
    EXPECT_EQ(fallen.back().rfind("update ", 0), 0u);
    EXPECT_NE(fallen.back().find(headset + ":19"), std::string::npos) << testing::PrintToString(fallen);

    // The notification is posted from the centre's own queue, so it may come after the push.
    const std::string notification = "notification " + headset + " from Ampora: Low Battery on ";
    EXPECT_TRUE(readUntilAll(helper, { notification }, 10s));
    stop(helper);
    EXPECT_EQ(countContaining(helper.lines, "BlueZ is on the system bus"), 1u);
    EXPECT_EQ(countContaining(helper.lines, notification), 1u) << testing::PrintToString(helper.lines);
}

// What the README states as the helper's bound under a hostile client.
constexpr long residentBoundKilobytes = 200 * 1024;

#ifdef __SANITIZE_ADDRESS__
// Shell commands that keep AddressSanitizer's own memory (the quarantine of freed blocks, the
// allocation stacks it records, freed pages it keeps) small in the sanitized helper.
const std::string leanSanitizerOptions = "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=4:thread_local_quarantine_size_kb=64"
                                         ":malloc_context_size=2:allocator_release_to_os_interval_ms=0\"; ";
// Even so its shadow memory and redzones, and the allocator's size classes, add to every buffer:
// such a helper measures 180 to 310 MB where the plain one stays below the README's bound, so the
// sanitized build checks twice that bound.
constexpr long checkedResidentBoundKilobytes = 2 * residentBoundKilobytes;
#else
const std::string leanSanitizerOptions;
constexpr long checkedResidentBoundKilobytes = residentBoundKilobytes;
#endif

TEST_F(HelperProcess, HostileClientsLeaveTheHelperBoundedAndAWellBehavedClientServed)
{
    auto helper = startHelper(leanSanitizerOptions, true);
    ASSERT_GT(helper.pid, 0);
    waitForListener(helper);
    ASSERT_EQ(servedAnswer().rfind("devices ", 0), 0u);

    // Four processes, each at its connection limit: two hold frames that never complete, two ask
    // without ever reading the answers.
    std::vector<std::unique_ptr<platform::ChildProcess>> hostile;
    for (const char* mode : { "hold-partial", "hold-partial", "no-read", "no-read" })
        hostile.push_back(startHostile(mode, 16));
    long resident = status(helper, "VmRSS:");
    EXPECT_GT(resident, 0);
    const std::string answer = servedAnswer();
    EXPECT_EQ(answer.rfind("devices ", 0), 0u) << answer;
    resident = std::max(resident, status(helper, "VmRSS:"));
    EXPECT_LT(resident, checkedResidentBoundKilobytes);
    std::printf("helper resident under attack: %ld KiB\n", resident);
    hostile.clear();
    auto lines = stopHelperLoggingToFile(helper);
    EXPECT_GT(countContaining(lines, "the connections' buffers would pass"), 0u);
}

TEST_F(HelperProcess, ABurstOfConnectionsLeavesNoThreadsBehind)
{
    auto helper = startHelper("", true);
    ASSERT_GT(helper.pid, 0);
    waitForListener(helper);
    ASSERT_EQ(servedAnswer().rfind("devices ", 0), 0u);
    const long before = waitForThreads(helper, 0);
    startHostile("cycle", 1000);
    // The workers the burst added end once they have been idle for a while (5 s).
    EXPECT_LE(waitForThreads(helper, before), before);
}

TEST_F(HelperProcess, RunningOutOfDescriptorsBacksOffLogsOnceAndRecovers)
{
    auto helper = startHelper("ulimit -n 64; ", true);
    ASSERT_GT(helper.pid, 0);
    waitForListener(helper);
    std::vector<std::unique_ptr<platform::ChildProcess>> hostile;
    for (int process = 0; process < 4; ++process)
        hostile.push_back(startHostile("idle", 16));
    // A client now waits in the backlog while the helper looks again every so often; it is served
    // once the hostile connections are gone.
    platform::ChildProcess waiting({ (m_bundle / "Contents/MacOS/HelperTestClient").string() });
    EXPECT_FALSE(waiting.readLine(1s));
    hostile.clear();
    EXPECT_EQ(waiting.readLine().value_or("nothing").rfind("devices ", 0), 0u);

    // Logged once per shortage: the helper's own short-lived descriptors (a settings write) may
    // let one accept through and end the shortage, and only then is a new one logged.
    auto lines = stopHelperLoggingToFile(helper);
    size_t shortages = 0;
    bool refusing = false;
    for (const std::string& line : lines) {
        if (line.find("refusing connections to app.ampora.Ampora.Helper: cannot accept: Too many open files") != std::string::npos) {
            EXPECT_FALSE(refusing) << "a second refusal line within one shortage";
            refusing = true;
            ++shortages;
        } else if (line.find("accepting connections to app.ampora.Ampora.Helper again") != std::string::npos) {
            refusing = false;
        }
    }
    EXPECT_GE(shortages, 1u);
}

}
