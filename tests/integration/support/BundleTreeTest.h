#pragma once

// For the integration tests (header only): a copy of the built bundle tree in a private home and
// runtime folder, with the device world the helper plays, and the world's pieces they share.

#include "platform/foundation/PropertyList.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ampora::integration {

// The laptop battery "SIM-BAT" of a power-source world, discharging at `level` percent.
inline platform::Value battery(int level)
{
    return platform::Value::Dictionary {
        { "Name", "BAT0" }, { "Type", "InternalBattery" }, { "Is Present", true },
        { "Current Capacity", level }, { "Max Capacity", 100 }, { "Is Charging", false }, { "Is Charged", false },
        { "Power Source State", "Battery Power" }, { "Hardware Serial Number", "SIM-BAT" },
    };
}

// A Bluetooth world section: the paired, connected HID keyboard "Keyboard" at `level` (0-1).
inline platform::Value keyboard(double level)
{
    return platform::Value::Dictionary {
        { "radio", "poweredOn" },
        { "devices", platform::Value::Array { platform::Value::Dictionary {
            { "address", "aa-bb-cc-00-00-01" }, { "name", "Keyboard" }, { "connected", true },
            { "hid", platform::Value::Dictionary { { "class", "appleBluetoothHIDDevice" }, { "keyboard", true }, { "batteryPercent", level } } },
        } } },
    };
}

// A world section whose only step holds from the start.
inline platform::Value steady(platform::Value state)
{
    return platform::Value::Array { platform::Value::Dictionary { { "at", 0 }, { "state", std::move(state) } } };
}

// SetUp copies the tree (AMPORA_APP_BUNDLE) into a temporary folder and makes the private home and
// runtime folder; the environment points HOME, XDG_RUNTIME_DIR and DEVICE_WORLD_FILE at them, with
// no configuration or state folders of the user's and no session bus.
class BundleTreeTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::copy(AMPORA_APP_BUNDLE, m_bundle,
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
        std::filesystem::create_directories(m_home);
        std::filesystem::create_directories(m_runtime);
        std::filesystem::permissions(m_runtime, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    }

    // Replaces the world file whole, so a helper starting meanwhile reads the old or the new one.
    void writeWorld(const platform::Value& root)
    {
        const std::string written = m_world.string() + ".new";
        ASSERT_TRUE(platform::writePlistFile(written, root, platform::PlistFormat::xml));
        std::filesystem::rename(written, m_world);
    }

    platform::TemporaryDirectory m_folder;
    const std::filesystem::path m_root = std::filesystem::canonical(m_folder.path());
    const std::filesystem::path m_bundle = m_root / "Ampora.app";
    const std::filesystem::path m_helper = m_bundle / "Contents/Library/LoginItems/app.ampora.Ampora.Helper.app/Contents/MacOS/AmporaHelper";
    const std::filesystem::path m_home = m_root / "home";
    const std::filesystem::path m_runtime = m_root / "runtime";
    const std::filesystem::path m_world = m_root / "world.plist";
    platform::ScopedEnvironmentVariable m_homeVariable { "HOME", m_home.string() };
    platform::ScopedEnvironmentVariable m_runtimeVariable { "XDG_RUNTIME_DIR", m_runtime.string() };
    platform::ScopedEnvironmentVariable m_configVariable { "XDG_CONFIG_HOME", std::nullopt };
    platform::ScopedEnvironmentVariable m_stateVariable { "XDG_STATE_HOME", std::nullopt };
    platform::ScopedEnvironmentVariable m_worldVariable { "DEVICE_WORLD_FILE", m_world.string() };
    platform::ScopedEnvironmentVariable m_busVariable { "DBUS_SESSION_BUS_ADDRESS", std::nullopt };
};

}
