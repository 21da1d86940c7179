#include "platform/foundation/PropertyList.h"
#include "platform/testsupport/ChildProcess.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

// The Today view's controller in its host, in the extension's bundle of a copy of the product's
// tree, against the real helper of that tree on a device world.
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Value;

constexpr auto deadline = 30s;

Value battery(int level)
{
    return Value::Dictionary {
        { "Name", "BAT0" }, { "Type", "InternalBattery" }, { "Is Present", true },
        { "Current Capacity", level }, { "Max Capacity", 100 }, { "Is Charging", false }, { "Is Charged", false },
        { "Power Source State", "Battery Power" }, { "Hardware Serial Number", "SIM-BAT" },
    };
}

// A laptop battery at 40 % that reaches 41 % a second after the world starts; nothing else.
Value world()
{
    auto empty = [](Value state) { return Value::Array { Value::Dictionary { { "at", 0 }, { "state", std::move(state) } } }; };
    return Value::Dictionary {
        { "powerSources",
            Value::Array { Value::Dictionary { { "at", 0 }, { "state", Value::Array { battery(40) } } },
                Value::Dictionary { { "at", 1 }, { "state", Value::Array { battery(41) } } } } },
        { "bluetooth", empty(Value::Dictionary {}) },
        { "nearby", empty(Value::Dictionary {}) },
        { "mobileDevices", empty(Value::Array {}) },
    };
}

class TodayIntegration : public testing::Test {
protected:
    void SetUp() override
    {
        fs::copy(AMPORA_APP_BUNDLE, m_bundle, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        fs::copy_file(TODAY_HOST_TEST_CLIENT, m_client);
        fs::create_directories(m_home);
        fs::create_directories(m_runtime);
        fs::permissions(m_runtime, fs::perms::owner_all, fs::perm_options::replace);
        ASSERT_TRUE(platform::writePlistFile(m_world.string(), world(), platform::PlistFormat::xml));
    }

    // A process's lines until one contains `expected` (then true), the end of its output or the
    // deadline.
    static bool waitForLine(platform::ChildProcess& process, const std::string& expected, std::vector<std::string>& lines)
    {
        auto end = std::chrono::steady_clock::now() + deadline;
        while (auto line = process.readLine(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()))) {
            lines.push_back(*line);
            if (line->find(expected) != std::string::npos)
                return true;
        }
        return false;
    }

    platform::TemporaryDirectory m_folder;
    const fs::path m_root = fs::canonical(m_folder.path());
    const fs::path m_bundle = m_root / "Ampora.app";
    const fs::path m_helper = m_bundle / "Contents/Library/LoginItems/app.ampora.Ampora.Helper.app/Contents/MacOS/AmporaHelper";
    const fs::path m_client = m_bundle / "Contents/PlugIns/Ampora Today Extension.appex/Contents/MacOS/TodayHostTestClient";
    const fs::path m_home = m_root / "home";
    const fs::path m_runtime = m_root / "runtime";
    const fs::path m_world = m_root / "world.plist";
    platform::ScopedEnvironmentVariable m_homeVariable { "HOME", m_home.string() };
    platform::ScopedEnvironmentVariable m_runtimeVariable { "XDG_RUNTIME_DIR", m_runtime.string() };
    platform::ScopedEnvironmentVariable m_configVariable { "XDG_CONFIG_HOME", std::nullopt };
    platform::ScopedEnvironmentVariable m_stateVariable { "XDG_STATE_HOME", std::nullopt };
    platform::ScopedEnvironmentVariable m_worldVariable { "DEVICE_WORLD_FILE", m_world.string() };
    platform::ScopedEnvironmentVariable m_busVariable { "DBUS_SESSION_BUS_ADDRESS", std::nullopt };
    platform::ScopedEnvironmentVariable m_displayVariable { "DISPLAY", std::nullopt };
};

TEST_F(TodayIntegration, RowsFollowTheHelpersPushesWithoutBeingRebuilt)
{
    // The extension connects by name and starts no helper: the helper runs first, and listens
    // once it has finished launching.
    platform::ChildProcess helper({ "/bin/sh", "-c", "exec \"$0\" 2>&1", m_helper.string() });
    std::vector<std::string> helperLines;
    ASSERT_TRUE(waitForLine(helper, "did finish launching helper app", helperLines));
    platform::ChildProcess client({ m_client.string() });
    std::vector<std::string> lines;

    ASSERT_TRUE(waitForLine(client, "rows SIM-BAT:41%@1", lines)) << (lines.empty() ? "no output" : lines.back());

    // The row showed 40 % first, then the same row controller showed 41 %; nothing else was built.
    auto first = std::find(lines.begin(), lines.end(), "rows SIM-BAT:40%@1");
    EXPECT_NE(first, lines.end());
    for (const auto& line : lines) {
        if (line.starts_with("rows ")) {
            EXPECT_TRUE(line == "rows " || line.ends_with("@1")) << line;
        }
    }
}

}
