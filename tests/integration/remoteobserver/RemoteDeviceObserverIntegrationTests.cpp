#include "platform/foundation/PropertyList.h"
#include "platform/testsupport/ChildProcess.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"
#include "tests/integration/support/BundleTreeTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

// RemoteDeviceObserver clients against the real helper, each a process inside a copy of the
// product's bundle tree (the helper serves only peers whose executable lies in its own tree).
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Value;
using ampora::integration::battery;
using ampora::integration::steady;

constexpr auto deadline = 30s;

// Every area simulated and empty, then the sections given.
Value world(Value::Dictionary sections)
{
    Value::Dictionary root {
        { "powerSources", steady(Value::Array {}) },
        { "bluetooth", steady(Value::Dictionary {}) },
        { "nearby", steady(Value::Dictionary {}) },
        { "mobileDevices", steady(Value::Array {}) },
    };
    for (auto& [name, section] : sections)
        root[name] = std::move(section);
    return root;
}

Value keyboard()
{
    return Value::Dictionary {
        { "address", "aa-bb-cc-00-00-01" }, { "name", "Keyboard" }, { "connected", true },
        { "hid", Value::Dictionary { { "class", "appleBluetoothHIDDevice" }, { "keyboard", true }, { "batteryPercent", 0.75 } } },
    };
}

Value classicBuds(const char* address, int left, int right, int batteryCase)
{
    return Value::Dictionary {
        { "address", address }, { "name", "Buds" }, { "connected", true }, { "multiBattery", true },
        { "batteryLeft", left }, { "batteryRight", right }, { "batteryCase", batteryCase },
    };
}

// Reports no classic level; its Battery Level characteristic over low energy reads 57.
Value speaker()
{
    return Value::Dictionary {
        { "address", "aa-bb-cc-00-00-04" }, { "name", "Speaker" }, { "connected", true }, { "battery", 0 },
        { "lowEnergy", Value::Dictionary { { "identifier", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F" }, { "batteryLevel", 57 } } },
    };
}

Value batteryInfo(int type, double level, int state)
{
    return Value::Dictionary { { "batteryType", type }, { "batteryLevel", level }, { "batteryState", state } };
}

// Buds in range at 80 % and 78 % (one row at 78) and their case charging at 50 %, paired as the
// classic peer AA:BB:CC:00:00:03.
Value nearbyBuds()
{
    const char* identifier = "6F1C2A40-0000-4000-8000-000000000003";
    Value::Dictionary record {
        { "identifier", identifier }, { "paired", true },
        { "advertisementFields", Value::Dictionary { { "model", "Device1,8206" },
                                     { "batteryInfo", Value::Array { batteryInfo(2, 0.8, 1), batteryInfo(3, 0.78, 1), batteryInfo(1, 0.5, 2) } } } },
    };
    Value::Dictionary peer { { "identifier", identifier }, { "addressString", "AA:BB:CC:00:00:03" }, { "name", "Buds" }, { "pairingState", true } };
    return Value::Dictionary { { "records", Value::Array { record } }, { "peers", Value::Array { peer } } };
}

Value phone()
{
    return Value::Dictionary {
        { "UniqueDeviceID", "00008030-0001" }, { "DeviceName", "Phone" }, { "ProductType", "iPhone12,1" },
        { "BatteryCurrentCapacity", 57 }, { "BatteryIsCharging", false }, { "ExternalConnected", false },
    };
}

size_t countContaining(const std::vector<std::string>& lines, const std::string& text)
{
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// Lines of a client until one satisfies `last` (included), its output ends or the deadline passes.
std::vector<std::string> linesUntil(platform::ChildProcess& client, const std::function<bool(const std::string&)>& last)
{
    std::vector<std::string> lines;
    auto end = std::chrono::steady_clock::now() + deadline;
    while (auto line = client.readLine(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()))) {
        lines.push_back(*line);
        if (last(*line))
            break;
    }
    return lines;
}

std::vector<std::string> linesUntil(platform::ChildProcess& client, const std::string& last)
{
    return linesUntil(client, [&](const std::string& line) { return line == last; });
}

// Kills a process and waits until it has ended (its pidfd becomes readable).
bool killAndWait(pid_t pid)
{
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0)
        return errno == ESRCH;
    bool ended = ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0 || errno == ESRCH;
    pollfd polled { pidfd, POLLIN, 0 };
    ended = ended && ::poll(&polled, 1, static_cast<int>(std::chrono::milliseconds(deadline).count())) == 1;
    ::close(pidfd);
    return ended;
}

// A copy of the built bundle tree in a private home and runtime folder, with the test client as
// an executable of the main application and of the widget extension, and a device world.
class RemoteDeviceObserverIntegration : public ampora::integration::BundleTreeTest {
protected:
    void SetUp() override
    {
        BundleTreeTest::SetUp();
        fs::copy_file(REMOTE_OBSERVER_TEST_CLIENT, m_applicationClient);
        fs::create_directories(m_extensionClient.parent_path());
        fs::copy_file(REMOTE_OBSERVER_TEST_CLIENT, m_extensionClient);
        ASSERT_TRUE(platform::writePlistFile((m_extension / "Contents/Info.plist").string(),
            Value::Dictionary { { "CFBundleIdentifier", "app.ampora.Ampora.WidgetExtension" } }, platform::PlistFormat::xml));
        writeWorld(world({ { "powerSources", steady(Value::Array { battery(41) }) } }));
    }

    void TearDown() override
    {
        for (pid_t pid : helperProcesses())
            EXPECT_TRUE(killAndWait(pid)) << pid;
    }

    std::unique_ptr<platform::ChildProcess> start(const fs::path& client, const char* mode)
    {
        return std::make_unique<platform::ChildProcess>(std::vector<std::string> { client.string(), mode });
    }

    // The running helper processes of this bundle tree (a process that has ended has no executable).
    std::vector<pid_t> helperProcesses() const
    {
        std::vector<pid_t> pids;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator("/proc", error)) {
            const std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::error_code unreadable;
            if (fs::read_symlink(entry.path() / "exe", unreadable) == m_helper)
                pids.push_back(std::stoi(name));
        }
        return pids;
    }

    const fs::path m_applicationClient = m_bundle / "Contents/MacOS/RemoteObserverTestClient";
    const fs::path m_extension = m_bundle / "Contents/PlugIns/AmporaWidgetExtension.appex";
    const fs::path m_extensionClient = m_extension / "Contents/MacOS/RemoteObserverTestClient";
    const fs::path m_autostartEntry = m_home / ".config/autostart/app.ampora.Ampora.Helper.desktop";
};

TEST_F(RemoteDeviceObserverIntegration, MainApplicationStartsTheHelperAndFollowsItsRestart)
{
    auto client = start(m_applicationClient, "async");
    auto lines = linesUntil(*client, "update SIM-BAT:41");
    ASSERT_EQ(lines.empty() ? "" : lines.back(), "update SIM-BAT:41");
    EXPECT_TRUE(fs::exists(m_autostartEntry));
    auto first = helperProcesses();
    ASSERT_EQ(first.size(), 1u);

    // The next helper process reads the world afresh: its list tells it from the first.
    writeWorld(world({ { "powerSources", steady(Value::Array { battery(42) }) } }));
    ASSERT_TRUE(killAndWait(first[0]));
    lines = linesUntil(*client, "update SIM-BAT:42");
    ASSERT_EQ(lines.empty() ? "" : lines.back(), "update SIM-BAT:42");
    EXPECT_EQ(countContaining(lines, "connection was interrupted: "), 1u);
    auto second = helperProcesses();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0], first[0]);
}

TEST_F(RemoteDeviceObserverIntegration, SynchronousObserversAnswerBeforeReturning)
{
    const std::vector<std::string> expected { "update SIM-BAT:41", "answer SIM-BAT:41", "returned" };
    auto application = start(m_applicationClient, "sync");
    auto lines = linesUntil(*application, "returned");
    EXPECT_EQ(application->waitForExit(), 0);
    EXPECT_EQ(std::vector(lines.end() - std::min<size_t>(lines.size(), 3), lines.end()), expected);
    auto helpers = helperProcesses();
    ASSERT_EQ(helpers.size(), 1u);

    // An extension connects by name alone: it registers nothing and starts nothing.
    fs::remove(m_autostartEntry);
    auto widget = start(m_extensionClient, "sync");
    lines = linesUntil(*widget, "returned");
    EXPECT_EQ(widget->waitForExit(), 0);
    EXPECT_EQ(std::vector(lines.end() - std::min<size_t>(lines.size(), 3), lines.end()), expected);
    EXPECT_FALSE(fs::exists(m_autostartEntry));
    EXPECT_EQ(helperProcesses(), helpers);
}

TEST_F(RemoteDeviceObserverIntegration, ExtensionWithoutHelperLogsErrorsAndNeverCallsItsDelegate)
{
    auto widget = start(m_extensionClient, "sync");
    auto lines = linesUntil(*widget, "returned");
    EXPECT_EQ(widget->waitForExit(), 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "returned");
    EXPECT_EQ(countContaining(lines, "answer none"), 1u);
    // The first request of the set-up and the devices() call.
    EXPECT_EQ(countContaining(lines, "error: "), 2u);
    EXPECT_EQ(countContaining(lines, "update "), 0u);
    EXPECT_FALSE(fs::exists(m_autostartEntry));
    EXPECT_TRUE(helperProcesses().empty());
}

// Each simulated area's devices reaching a client of the real helper.
struct WorldCase {
    const char* name;
    std::function<Value()> world;
    // The list the client must receive, as the client prints it.
    std::string devices;
};

void PrintTo(const WorldCase& worldCase, std::ostream* stream) { *stream << worldCase.name; }

class DeviceWorldIntegration : public RemoteDeviceObserverIntegration, public testing::WithParamInterface<WorldCase> { };

TEST_P(DeviceWorldIntegration, ClientReceivesTheWorldsDevices)
{
    writeWorld(GetParam().world());
    auto client = start(m_applicationClient, "async");
    const std::string expected = "update " + GetParam().devices;
    auto lines = linesUntil(*client, expected);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), expected) << "after " << lines.size() << " lines; the first: " << lines.front();
}

INSTANTIATE_TEST_SUITE_P(Worlds, DeviceWorldIntegration,
    testing::Values(
        // A keyboard through the vendor HID class, earbuds whose buds differ by more than 4, and a
        // speaker whose level comes over low energy.
        WorldCase { "ClassicBluetooth",
            [] { return world({ { "bluetooth", steady(Value::Dictionary { { "devices", Value::Array { keyboard(), classicBuds("aa-bb-cc-00-00-02", 80, 60, 40), speaker() } } }) } }); },
            "aa-bb-cc-00-00-01:75,aa-bb-cc-00-00-02-(left):80,aa-bb-cc-00-00-02-(right):60,aa-bb-cc-00-00-02-(case):40,aa-bb-cc-00-00-04:57" },
        // The buds are both a nearby device and a classic one: only the nearby rows are listed. The
        // keyboard shows that the classic source has reported.
        WorldCase { "NearbyOverClassic",
            [] { return world({ { "nearby", steady(nearbyBuds()) },
                     { "bluetooth", steady(Value::Dictionary { { "devices", Value::Array { keyboard(), classicBuds("aa-bb-cc-00-00-03", 30, 30, 90) } } }) } }); },
            "aa-bb-cc-00-00-03:78,aa-bb-cc-00-00-03-(case):50,aa-bb-cc-00-00-01:75" },
        WorldCase { "MobileDevice",
            [] { return world({ { "mobileDevices", steady(Value::Array { phone() }) } }); },
            "00008030-0001:57" },
        // The example world that scripts/run shows, as it starts.
        WorldCase { "DeskExample",
            [] { return platform::readPlistFile(AMPORA_SOURCE_DIR "/examples/worlds/desk.plist").value_or(Value()); },
            "SIMULATED-BAT0:24,00008030-0001:57,aa-bb-cc-00-00-03:78,aa-bb-cc-00-00-03-(case):50,aa-bb-cc-00-00-01:75,aa-bb-cc-00-00-02:50" }),
    [](const testing::TestParamInfo<WorldCase>& info) { return std::string(info.param.name); });

}
