#include "platform/testsupport/ChildProcess.h"
#include "platform/foundation/PropertyList.h"
#include "platform/testsupport/PrivateBusDaemon.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <algorithm>
#include <filesystem>
#include <functional>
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

    std::unique_ptr<platform::ChildProcess> startHelper()
    {
        const fs::path helper = m_bundle / "Contents/Library/LoginItems/app.ampora.Ampora.Helper.app/Contents/MacOS/AmporaHelper";
        // The shell prints the helper's process identifier, then passes its exit status on.
        auto process = std::make_unique<platform::ChildProcess>(std::vector<std::string> {
            "/bin/sh", "-c", "\"$0\" 2>&1 & echo $!; wait $!; exit $?", helper.string() });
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

    platform::TemporaryDirectory m_folder;
    const fs::path m_bundle = m_folder.path() / "Ampora.app";
    const fs::path m_home = m_folder.path() / "home";
    const fs::path m_runtime = m_folder.path() / "runtime";
    const fs::path m_world = m_folder.path() / "world.plist";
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
    ASSERT_GT(m_helperPid, 0);
    waitForListener(*helper);

    platform::ChildProcess client({ (m_bundle / "Contents/MacOS/HelperTestClient").string() });
    auto first = linesUntil(client, [&](const std::string& line) { return line.find(headset + ":25") != std::string::npos; });
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first.back().find(headset + ":25"), std::string::npos) << testing::PrintToString(first);

    ASSERT_TRUE(m_bluez.writeLine("battery AA:BB:CC:DD:EE:01 19"));
    auto fallen = linesUntil(client, [&](const std::string& line) { return line.find(headset + ":19") != std::string::npos; });
    ASSERT_FALSE(fallen.empty());
    EXPECT_EQ(fallen.back().rfind("update ", 0), 0u);
    EXPECT_NE(fallen.back().find(headset + ":19"), std::string::npos) << testing::PrintToString(fallen);

    ASSERT_EQ(kill(m_helperPid, SIGTERM), 0);
    while (auto line = helper->readLine(30s))
        m_helperLines.push_back(*line);
    EXPECT_EQ(helper->waitForExit(), 0);
    EXPECT_EQ(countContaining(m_helperLines, "BlueZ is on the system bus"), 1u);
    EXPECT_EQ(countContaining(m_helperLines, "notification " + headset + " from Ampora: Low Battery on "), 1u) << testing::PrintToString(m_helperLines);
}

}
