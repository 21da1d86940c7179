/*
 * Runs the helper's application delegate against real preference, connection and menu-bar objects,
 * with the system's edges replaced: a temporary home and runtime folder, a status bar of its own,
 * a fake event tap and a recorder for notifications. Work sent to the main queue runs only when a
 * test calls `runUntilIdle()`, so tests can look at the state both before and after a forwarded
 * change. The test program lies in no main application, so the updater paths are checked for doing
 * nothing harmful.
 */
#include "helper/app/AppDelegate.h"

#include "framework/observer/FakeDeviceProvider.h"
#include "framework/preferences/SuiteDefaults.h"
#include "helper/menubar/MenuBarController.h"
#include "helper/service/ConnectionCenter.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/eventtap/FakeEventTap.h"
#include "platform/log/LogCapture.h"
#include "platform/statusnotifier/StatusBar.h"
#include "platform/statusnotifier/StatusItem.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"
#include "platform/usernotifications/NotificationRecorder.h"
#include "platform/foundation/Bundle.h"
#include "platform/system/SystemVersion.h"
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
        auto deviceObserver = DeviceObserver::create();
        m_connectionCenter = ConnectionCenter::create(m_preferencesCenter, deviceObserver, { std::make_shared<FakeDeviceProvider>() }, std::nullopt);
        m_listener = platform::XPCListener::create("org.example.helper-test");
        m_listener->setDelegate(m_connectionCenter);
        // Creates the centre on first request and remembers it. A null `m_hotKeyCenter` thus
        // proves that the Touch Bar controller has not asked for it yet.
        m_appDelegate = std::make_shared<AppDelegate>(m_preferencesCenter, deviceObserver, m_connectionCenter, m_listener, [this] {
            if (!m_hotKeyCenter)
                m_hotKeyCenter = HotKeyCenter::create();
            return m_hotKeyCenter;
        });
    }
    void TearDown() override
    {
        m_listener->invalidate();
        // Work the centres queued (the authorisation request among it) ends before the recorder.
        m_environment.runUntilIdle();
    }

    // The listener's socket bears the service name and appears in the runtime folder once the
    // listener is resumed, which makes its existence a sign of an open listener.
    std::filesystem::path socketPath() const { return m_home.path() / "mach" / "org.example.helper-test"; }

    // Declared first because both environment variables are built from its path, and destroyed
    // last, after everything that may still use files in it.
    platform::TemporaryDirectory m_home;
    platform::ScopedEnvironmentVariable m_homeVariable { "HOME", m_home.path().string() };
    platform::ScopedEnvironmentVariable m_runtimeVariable { "XDG_RUNTIME_DIR", m_home.path().string() };
    // Precedes the centres and the delegate, so they are destroyed while the environment still
    // stands.
    platform::TestEnvironment m_environment;
    platform::ScopedOverride<std::shared_ptr<platform::StatusBar>> m_statusBar { platform::StatusBar::systemOverride(), platform::StatusBar::create(nullptr) };
    platform::LogCapture m_log;
    platform::NotificationRecorder m_notifications;
    std::shared_ptr<PreferencesCenter> m_preferencesCenter;
    std::shared_ptr<ConnectionCenter> m_connectionCenter;
    std::shared_ptr<platform::XPCListener> m_listener;
    // Must stay above the override, which is initialised from it.
    std::shared_ptr<platform::FakeEventTap> m_tap = std::make_shared<platform::FakeEventTap>();
    platform::ScopedOverride<std::shared_ptr<platform::EventTap>> m_chosenTap { platform::EventTap::sharedOverride(), m_tap };
    std::shared_ptr<HotKeyCenter> m_hotKeyCenter;
    std::shared_ptr<AppDelegate> m_appDelegate;
};

TEST_F(AppDelegateTest, LaunchingEndsByOpeningTheListener)
{
    // Constructing the delegate must not open the listener; only the end of launching does.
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
    // Goes through the connection centre as a client's request would, then lets the queue run so
    // that the request really reaches the delegate.
    m_connectionCenter->checkForUpdates();
    m_environment.runUntilIdle();
}

TEST_F(AppDelegateTest, TheStatusItemExistsFromTheStartAndFollowsShowInMenuBar)
{
    const auto& statusItem = m_appDelegate->menuBarController()->statusItem();
    ASSERT_TRUE(statusItem);
    m_appDelegate->applicationDidFinishLaunching();
    EXPECT_FALSE(statusItem->isVisible());
    m_log.clear();
    // Calls from a thread other than the main one. After the join the call has returned, yet
    // nothing is logged, which shows that the work was queued and not done on the calling thread.
    std::thread([&] { m_appDelegate->preferencesCenterDidUpdate(); }).join();
    EXPECT_FALSE(m_log.contains("display settings"));
    m_environment.runUntilIdle();
    EXPECT_TRUE(m_log.contains("display settings: show in Touch Bar 0, show in menu bar 0"));

    m_log.clear();
    // Here the change comes from the preferences centre itself, so the test also covers the
    // delegate link made at launch.
    m_preferencesCenter->setShowInMenuBar(true);
    m_environment.runUntilIdle();
    EXPECT_TRUE(m_log.contains("display settings: show in Touch Bar 0, show in menu bar 1"));
    EXPECT_TRUE(statusItem->isVisible());
}

TEST_F(AppDelegateTest, TheSystemGenerationChoosesTheMenuBarController)
{
    // The new controller's item has a fixed length, the legacy one's a variable length.
    EXPECT_GT(m_appDelegate->menuBarController()->statusItem()->length(), 0);
    // The override must be in place before the second delegate is made, since the controller is
    // chosen in the constructor. The first delegate was built in `SetUp()` without it.
    platform::ScopedOverride version(platform::SystemVersion::versionOverride(), std::optional(platform::SystemVersion { 10, 15, 7 }));
    auto legacy = std::make_shared<AppDelegate>(m_preferencesCenter, DeviceObserver::create(), m_connectionCenter, m_listener);
    EXPECT_EQ(legacy->menuBarController()->statusItem()->length(), platform::StatusItem::variableLength);
}

TEST_F(AppDelegateTest, WithoutAMainApplicationUpdatesRelaunchNothing)
{
    // Serves only as an argument for the callbacks; the delegate's own updater does not exist in
    // this test.
    auto updater = platform::Updater::create(platform::Bundle::atPath(m_home.path().string()));
    EXPECT_EQ(m_appDelegate->pathToRelaunchForUpdater(*updater), std::nullopt);
    // Passes by returning early: with no main application there is no identifier to look up and
    // nothing to terminate.
    m_appDelegate->updaterWillRelaunchApplication(*updater);
    m_log.clear();
    m_appDelegate->updaterDidFindValidUpdate(*updater);
    EXPECT_TRUE(m_log.contains("interactive update check"));
}

}
}

namespace ampora {
namespace {

TEST_F(AppDelegateTest, TheTouchBarSettingDecidesWhetherTheModifierMonitorExists)
{
    m_appDelegate->applicationDidFinishLaunching();
    // With the setting off, launching must neither ask for the hot-key centre nor install an event
    // tap.
    EXPECT_EQ(m_tap->tapCount(), 0u);
    EXPECT_EQ(m_hotKeyCenter, nullptr);
    EXPECT_EQ(m_appDelegate->touchBarController()->delegate(), m_connectionCenter);

    // Turned on: the controller becomes the monitor's delegate; off again: it leaves it.
    m_preferencesCenter->setShowInTouchBar(true);
    m_environment.runUntilIdle();
    EXPECT_EQ(m_tap->tapCount(), 1u);
    ASSERT_TRUE(m_hotKeyCenter);
    EXPECT_EQ(m_hotKeyCenter->delegate(), m_appDelegate->touchBarController());
    m_preferencesCenter->setShowInTouchBar(false);
    m_environment.runUntilIdle();
    // The centre itself stays alive, held by the fixture; switching off only has to detach the
    // controller from it.
    EXPECT_EQ(m_hotKeyCenter->delegate(), nullptr);
}

TEST_F(AppDelegateTest, AHelperStartedWithTheTouchBarSettingOnListensFromLaunch)
{
    // Set before launch, when the preferences centre has no delegate yet. Only the direct
    // application during launch can pick it up, which is why no queue has to run before the
    // checks.
    m_preferencesCenter->setShowInTouchBar(true);
    m_appDelegate->applicationDidFinishLaunching();
    ASSERT_TRUE(m_hotKeyCenter);
    EXPECT_EQ(m_hotKeyCenter->delegate(), m_appDelegate->touchBarController());
    EXPECT_EQ(m_tap->tapCount(), 1u);
}

}
}
