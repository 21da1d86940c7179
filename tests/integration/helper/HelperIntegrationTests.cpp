#include "platform/testsupport/ChildProcess.h"
#include "platform/foundation/PropertyList.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <thread>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string batteryIdentifier = "SIM-BAT";

platform::Value battery(int level)
{
    return platform::Value::Dictionary {
        { "Name", "BAT0" }, { "Type", "InternalBattery" }, { "Is Present", true },
        { "Current Capacity", level }, { "Max Capacity", 100 }, { "Is Charging", false }, { "Is Charged", false },
        { "Power Source State", "Battery Power" }, { "Hardware Serial Number", batteryIdentifier },
    };
}

// A battery that falls 25 -> 21 -> 20 -> 19 % every 1.5 s: the threshold (20) is reached once.
platform::Value drainingWorld()
{
    platform::Value::Array steps;
    const std::pair<double, int> levels[] = { { 0, 25 }, { 1.5, 21 }, { 3, 20 }, { 4.5, 19 } };
    for (auto [at, level] : levels)
        steps.push_back(platform::Value::Dictionary { { "at", at }, { "state", platform::Value::Array { battery(level) } } });
    return platform::Value::Dictionary { { "powerSources", steps } };
}

// Lines of a client until `last` (included) or the deadline.
std::vector<std::string> linesUntil(platform::ChildProcess& process, const std::string& last, std::chrono::seconds timeout = 30s)
{
    std::vector<std::string> lines;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        auto line = process.readLine(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
        if (!line)
            break;
        lines.push_back(*line);
        if (*line == last)
            break;
    }
    return lines;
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

    // `limits`: shell commands (ulimit) that set the helper's resource limits. The helper's log
    // comes through the pipe, or, for a test that does not read it while the helper works (a full
    // pipe would stop every thread that logs), goes to m_log.
    std::unique_ptr<platform::ChildProcess> startHelper(const std::string& limits = "", bool logToFile = false)
    {
        const fs::path helper = m_bundle / "Contents/Library/LoginItems/app.ampora.Ampora.Helper.app/Contents/MacOS/AmporaHelper";
        const std::string output = logToFile ? " >\"" + m_log.string() + "\" 2>&1" : " 2>&1";
        // The shell prints the helper's process identifier, then passes its exit status on.
        auto process = std::make_unique<platform::ChildProcess>(std::vector<std::string> {
            "/bin/sh", "-c", limits + "\"$0\"" + output + " & echo $!; wait $!; exit $?", helper.string() });
        auto pid = process->readLine();
        m_helperPid = pid ? std::stoi(*pid) : 0;
        m_helperLines = linesUntil(*process, "", 0s);
        return process;
    }

    // Reads the helper's log until its socket exists (the listener is resumed last).
    void waitForListener(platform::ChildProcess& helper)
    {
        const fs::path socket = m_runtime / "mach" / "app.ampora.Ampora.Helper";
        auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!fs::exists(socket) && std::chrono::steady_clock::now() < deadline) {
            if (auto line = helper.readLine(20ms))
                m_helperLines.push_back(*line);
        }
        ASSERT_TRUE(fs::exists(socket));
    }

    // Ends the helper and answers every line it logged to m_log.
    std::vector<std::string> stopHelperLoggingToFile(platform::ChildProcess& helper)
    {
        EXPECT_EQ(kill(m_helperPid, SIGTERM), 0);
        EXPECT_EQ(helper.waitForExit(), 0);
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

    // The first line of a well-behaved client: its answer to the device-list request.
    std::string servedAnswer()
    {
        platform::ChildProcess client({ (m_bundle / "Contents/MacOS/HelperTestClient").string() });
        auto line = client.readLine();
        return line.value_or("nothing");
    }

    // A number from /proc/<helper>/status ("VmRSS:", "Threads:").
    long helperStatus(const std::string& field) const
    {
        std::ifstream status("/proc/" + std::to_string(m_helperPid) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with(field))
                return std::stol(line.substr(field.size()));
        }
        return -1;
    }

    // Waits until the helper's threads are at most `count`; answers the last count seen.
    long waitForThreads(long count)
    {
        long threads = helperStatus("Threads:");
        for (auto until = std::chrono::steady_clock::now() + 10s; threads > count && std::chrono::steady_clock::now() < until;) {
            ::poll(nullptr, 0, 20); // another process's threads: sampled, nothing to wait on

            threads = helperStatus("Threads:");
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
    pid_t m_helperPid = 0;
    std::vector<std::string> m_helperLines;
};

TEST_F(HelperProcess, ServesClientsInItsBundleAndNotifiesOnceAtTheThreshold)
{
    auto helper = startHelper();
    ASSERT_GT(m_helperPid, 0);
    waitForListener(*helper);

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

    ASSERT_EQ(kill(m_helperPid, SIGTERM), 0);
    while (auto line = helper->readLine(30s))
        m_helperLines.push_back(*line);
    EXPECT_EQ(helper->waitForExit(), 0);

    EXPECT_EQ(countContaining(m_helperLines, "did accept new connection"), 2u);
    EXPECT_EQ(countContaining(m_helperLines, "refusing connection"), 1u);
    EXPECT_EQ(countContaining(m_helperLines, "notification " + batteryIdentifier + " from Ampora: Low Battery on "), 1u);
    EXPECT_EQ(countContaining(m_helperLines, "succesfully sent low battery notification for device " + batteryIdentifier), 1u);
    EXPECT_EQ(countContaining(m_helperLines, "terminating on signal 15"), 1u);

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

// What the README states as the helper's bound under a hostile client.
constexpr long residentBoundKilobytes = 200 * 1024;

TEST_F(HelperProcess, HostileClientsLeaveTheHelperBoundedAndAWellBehavedClientServed)
{
    auto helper = startHelper("", true);
    ASSERT_GT(m_helperPid, 0);
    waitForListener(*helper);
    ASSERT_EQ(servedAnswer().rfind("devices ", 0), 0u);

    // Four processes, each at its connection limit: two hold frames that never complete, two ask
    // without ever reading the answers.
    std::vector<std::unique_ptr<platform::ChildProcess>> hostile;
    for (const char* mode : { "hold-partial", "hold-partial", "no-read", "no-read" })
        hostile.push_back(startHostile(mode, 16));
    long resident = helperStatus("VmRSS:");
    EXPECT_GT(resident, 0);
    EXPECT_LT(resident, residentBoundKilobytes);
    const std::string answer = servedAnswer();
    EXPECT_EQ(answer.rfind("devices ", 0), 0u) << answer;
    resident = std::max(resident, helperStatus("VmRSS:"));
    EXPECT_LT(resident, residentBoundKilobytes);
    std::printf("helper resident under attack: %ld KiB\n", resident);
    hostile.clear();
    auto lines = stopHelperLoggingToFile(*helper);
    EXPECT_GT(countContaining(lines, "the connections' buffers would pass"), 0u);
}

TEST_F(HelperProcess, ABurstOfConnectionsLeavesNoThreadsBehind)
{
    auto helper = startHelper("", true);
    ASSERT_GT(m_helperPid, 0);
    waitForListener(*helper);
    ASSERT_EQ(servedAnswer().rfind("devices ", 0), 0u);
    const long before = waitForThreads(0);
    startHostile("cycle", 1000);
    // Besides the threads it had, the helper may keep the worker pool's base of idle threads.
    const long pool = std::max(4u, std::thread::hardware_concurrency());
    EXPECT_LE(waitForThreads(before + pool), before + pool);
}

TEST_F(HelperProcess, RunningOutOfDescriptorsBacksOffLogsOnceAndRecovers)
{
    auto helper = startHelper("ulimit -n 64; ", true);
    ASSERT_GT(m_helperPid, 0);
    waitForListener(*helper);
    std::vector<std::unique_ptr<platform::ChildProcess>> hostile;
    for (int process = 0; process < 4; ++process)
        hostile.push_back(startHostile("idle", 16));
    // A client now waits in the backlog while the helper looks again every so often; it is served
    // once the hostile connections are gone.
    platform::ChildProcess waiting({ (m_bundle / "Contents/MacOS/HelperTestClient").string() });
    EXPECT_FALSE(waiting.readLine(1s));
    hostile.clear();
    EXPECT_EQ(waiting.readLine().value_or("nothing").rfind("devices ", 0), 0u);

    auto lines = stopHelperLoggingToFile(*helper);
    EXPECT_EQ(countContaining(lines, "refusing connections to app.ampora.Ampora.Helper: cannot accept: Too many open files"), 1u);
}

}
