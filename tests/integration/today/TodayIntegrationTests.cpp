#include "platform/testsupport/ChildProcess.h"
#include "tests/integration/support/BundleTreeTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

// The Today view's controller in its host, in the extension's bundle of a copy of the product's
// tree, against the real helper of that tree on a device world.
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Value;
using ampora::integration::battery;
using ampora::integration::steady;

constexpr auto deadline = 30s;

// A laptop battery at 40 % that reaches 41 % a second after the world starts; nothing else.
Value world()
{
    return Value::Dictionary {
        { "powerSources",
            Value::Array { Value::Dictionary { { "at", 0 }, { "state", Value::Array { battery(40) } } },
                Value::Dictionary { { "at", 1 }, { "state", Value::Array { battery(41) } } } } },
        { "bluetooth", steady(Value::Dictionary {}) },
        { "nearby", steady(Value::Dictionary {}) },
        { "mobileDevices", steady(Value::Array {}) },
    };
}

class TodayIntegration : public ampora::integration::BundleTreeTest {
protected:
    void SetUp() override
    {
        BundleTreeTest::SetUp();
        fs::copy_file(TODAY_HOST_TEST_CLIENT, m_client);
        writeWorld(world());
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

    const fs::path m_client = m_bundle / "Contents/PlugIns/Ampora Today Extension.appex/Contents/MacOS/TodayHostTestClient";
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
