#include "helper/app/AppDelegate.h"

#include "framework/observer/FakeDeviceProvider.h"
#include "framework/preferences/SuiteDefaults.h"
#include "helper/service/ConnectionCenter.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/log/LogCapture.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"
#include "platform/usernotifications/NotificationRecorder.h"
#include "platform/foundation/Bundle.h"
#include "platform/updates/Updater.h"
#include "platform/xpc/XPCListener.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace ampora {
namespace {

class AppDelegateTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_preferencesCenter = PreferencesCenter::create(SuiteDefaults::suiteDefaults(), std::nullopt);
        m_connectionCenter = ConnectionCenter::create(m_preferencesCenter, DeviceObserver::create(), { std::make_shared<FakeDeviceProvider>() }, std::nullopt);
        m_listener = platform::XPCListener::create("org.example.helper-test");
        m_listener->setDelegate(m_connectionCenter);
        m_appDelegate = std::make_shared<AppDelegate>(m_preferencesCenter, m_connectionCenter, m_listener);
    }
    void TearDown() override
    {
        m_listener->invalidate();
        // Work the centres queued (the authorisation request among it) ends before the recorder.
        m_environment.runUntilIdle();
    }

    std::filesystem::path socketPath() const { return m_home.path() / "mach" / "org.example.helper-test"; }

    platform::TemporaryDirectory m_home;
    platform::ScopedEnvironmentVariable m_homeVariable { "HOME", m_home.path().string() };
    platform::ScopedEnvironmentVariable m_runtimeVariable { "XDG_RUNTIME_DIR", m_home.path().string() };
    platform::TestEnvironment m_environment;
    platform::LogCapture m_log;
    platform::NotificationRecorder m_notifications;
    std::shared_ptr<PreferencesCenter> m_preferencesCenter;
    std::shared_ptr<ConnectionCenter> m_connectionCenter;
    std::shared_ptr<platform::XPCListener> m_listener;
    std::shared_ptr<AppDelegate> m_appDelegate;
};

TEST_F(AppDelegateTest, LaunchingEndsByOpeningTheListener)
{
    EXPECT_FALSE(std::filesystem::exists(socketPath()));
    m_appDelegate->applicationDidFinishLaunching();

    EXPECT_TRUE(std::filesystem::exists(socketPath()));
    auto messages = m_log.messages();
    auto finished = std::find(messages.begin(), messages.end(), "did finish launching helper app");
    auto started = std::find(messages.begin(), messages.end(), "did start helper app");
    ASSERT_NE(finished, messages.end());
    ASSERT_NE(started, messages.end());
    EXPECT_LT(finished, started);
    EXPECT_EQ(m_preferencesCenter->delegate(), m_appDelegate);
    // A test program lies in no main application: no updater, and a client's request does nothing.
    EXPECT_EQ(m_appDelegate->updater(), nullptr);
    m_connectionCenter->checkForUpdates();
    m_environment.runUntilIdle();
}

TEST_F(AppDelegateTest, SettingsChangesFromAnotherThreadAreAppliedOnTheMainQueue)
{
    m_appDelegate->applicationDidFinishLaunching();
    m_log.clear();
    std::thread([&] { m_appDelegate->preferencesCenterDidUpdate(); }).join();
    EXPECT_FALSE(m_log.contains("display settings"));
    m_environment.runUntilIdle();
    EXPECT_TRUE(m_log.contains("display settings: show in Touch Bar 0, show in menu bar 0"));

    m_log.clear();
    m_preferencesCenter->setShowInMenuBar(true);
    m_environment.runUntilIdle();
    EXPECT_TRUE(m_log.contains("display settings: show in Touch Bar 0, show in menu bar 1"));
}

TEST_F(AppDelegateTest, WithoutAMainApplicationUpdatesRelaunchNothing)
{
    auto updater = platform::Updater::create(platform::Bundle::atPath(m_home.path().string()));
    EXPECT_EQ(m_appDelegate->pathToRelaunchForUpdater(*updater), std::nullopt);
    m_appDelegate->updaterWillRelaunchApplication(*updater);
    m_log.clear();
    m_appDelegate->updaterDidFindValidUpdate(*updater);
    EXPECT_TRUE(m_log.contains("interactive update check"));
}

}
}
