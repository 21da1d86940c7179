#include "app/HelperTermination.h"
#include "framework/preferences/SuiteDefaults.h"
#include "platform/appkit/XcbTestDisplay.h"
#include "platform/testsupport/ChildProcess.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"
#include "tests/integration/support/Eventually.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <fstream>
#include <iostream>

namespace ampora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using integration::eventually;

const char* const helperInBundle = "Contents/Library/LoginItems/app.ampora.Ampora.Helper.app";

// Two copies of the bundle tree (the application's and an old one), a private home, runtime folder
// and X server, the desk world for every helper.
class AppProcess : public testing::Test {
protected:
    void SetUp() override
    {
        fs::copy(AMPORA_APP_BUNDLE, m_bundle, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        fs::copy(AMPORA_APP_BUNDLE, m_oldBundle, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        fs::copy_file(HELPER_TEST_CLIENT, m_bundle / "Contents/MacOS/HelperTestClient");
        fs::create_directories(m_home);
        fs::create_directories(m_runtime);
        fs::permissions(m_runtime, fs::perms::owner_all);
    }

    void TearDown() override
    {
        if (m_app && HasFailure()) {
            while (auto line = m_app->readLine(100ms))
                std::cerr << "app: " << *line << '\n';
            std::ifstream helperLog(m_home / ".local/state/login-items/app.ampora.Ampora.Helper.log");
            for (std::string line; std::getline(helperLog, line);)
                std::cerr << "helper: " << line << '\n';
        }
        if (m_app) {
            kill(m_app->processIdentifier(), SIGTERM);
            m_app->waitForExit(10s);
        }
        // Every helper of this private session (the stray one, the login item's).
        terminateRunningHelpers(false);
    }

    std::unique_ptr<platform::ChildProcess> start(const fs::path& program)
    {
        return std::make_unique<platform::ChildProcess>(std::vector<std::string> { "/bin/sh", "-c", "exec \"$0\" 2>&1", program.string() });
    }

    // The application's lines until one contains `text`.
    bool appLogs(const std::string& text)
    {
        for (auto until = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < until;) {
            auto line = m_app->readLine(1s);
            if (line && line->find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    PreferenceEntryList storedEntries() const { return SuiteDefaults::preferenceEntries(*SuiteDefaults::suiteDefaults()); }

    // The device identifiers of a second client's answer ("devices id:level,...").
    std::string servedDevices()
    {
        platform::ChildProcess client({ (m_bundle / "Contents/MacOS/HelperTestClient").string() });
        return client.readLine().value_or("nothing");
    }

    platform::TemporaryDirectory m_folder;
    const fs::path m_bundle = m_folder.path() / "Ampora.app";
    const fs::path m_oldBundle = m_folder.path() / "Ampora.app.old";
    const fs::path m_home = m_folder.path() / "home";
    const fs::path m_runtime = m_folder.path() / "runtime";
    platform::XcbTestDisplay m_display;
    platform::ScopedEnvironmentVariable m_homeVariable { "HOME", m_home.string() };
    platform::ScopedEnvironmentVariable m_runtimeVariable { "XDG_RUNTIME_DIR", m_runtime.string() };
    platform::ScopedEnvironmentVariable m_displayVariable { "DISPLAY", m_display.server().displayName() };
    platform::ScopedEnvironmentVariable m_windowSystemVariable { "AMPORA_WINDOW_SYSTEM", std::nullopt };
    platform::ScopedEnvironmentVariable m_worldVariable { "DEVICE_WORLD_FILE", std::string(AMPORA_SOURCE_DIR) + "/examples/worlds/desk.plist" };
    platform::ScopedEnvironmentVariable m_configVariable { "XDG_CONFIG_HOME", std::nullopt };
    platform::ScopedEnvironmentVariable m_busVariable { "DBUS_SESSION_BUS_ADDRESS", std::nullopt };
    std::unique_ptr<platform::ChildProcess> m_app;
};

TEST_F(AppProcess, EndsAStrayHelperStartsItsOwnAndEditsTheDevicesTheHelperServes)
{
    // A helper from another copy of the bundle serves this session.
    auto stray = start(m_oldBundle / helperInBundle / "Contents/MacOS/AmporaHelper");
    ASSERT_TRUE(eventually([&] { return fs::exists(m_runtime / "mach/app.ampora.Ampora.Helper"); }));

    m_app = start(m_bundle / "Contents/MacOS/Ampora");
    EXPECT_TRUE(appLogs("killing helper that is not under Ampora.app: " + (m_oldBundle / helperInBundle).string()));
    // Killed (SIGKILL), so no exit status; reaped once its output has closed.
    EXPECT_EQ(stray->waitForExit(10s), std::nullopt);
    EXPECT_EQ(stray->processIdentifier(), -1);

    // The panes' clients register the login item, which starts the helper inside this bundle; its
    // preference merge stores one entry per device of the world.
    EXPECT_TRUE(eventually([&] { return fs::exists(m_home / ".config/autostart/app.ampora.Ampora.Helper.desktop"); }));
    ASSERT_TRUE(eventually([&] { return storedEntries().size() >= 5; }));
    auto entries = storedEntries();
    const std::string computer = entries[0]->deviceIdentifier();
    EXPECT_NE(servedDevices().find(computer + ":"), std::string::npos);

    // In the window: the Notifications pane, its first row, then "Show this device" off.
    std::optional<std::pair<int, int>> general;
    ASSERT_TRUE(eventually([&] { return (general = m_display.originOfViewableWindow(480, 300 + 54)).has_value(); }));
    m_display.click(general->first + 275, general->second + 26);
    std::optional<std::pair<int, int>> notifications;
    ASSERT_TRUE(eventually([&] { return (notifications = m_display.originOfViewableWindow(640, 480 + 54)).has_value(); }));
    const int top = notifications->second + 54;
    m_display.click(notifications->first + 120, top + 20 + 22 + 11);
    m_display.click(notifications->first + 28, top + 480 - 176);

    ASSERT_TRUE(eventually([&] { return !storedEntries()[0]->isVisible(); }));
    EXPECT_TRUE(storedEntries()[1]->isVisible());
    EXPECT_TRUE(eventually([&] { return servedDevices().find(computer + ":") == std::string::npos; }));
}

}
}
