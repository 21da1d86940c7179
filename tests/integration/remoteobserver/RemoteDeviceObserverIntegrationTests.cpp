#include "framework/xpc/RemoteDeviceObserver.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyList.h"
#include "platform/log/LogCapture.h"
#include "platform/servicemanagement/LoginItemsXdg.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace ampora {
namespace {

namespace fs = std::filesystem;

constexpr auto deadline = std::chrono::seconds(30);

class Delegate final : public DeviceObserverRemoteDelegate {
public:
    void didUpdateDevices(ConcreteDeviceList devices) override
    {
        std::lock_guard lock(m_mutex);
        m_names.push_back(devices.empty() ? "" : devices.front()->deviceName());
        m_changed.notify_all();
    }
    // The first device's name of each list received, once `count` lists have arrived.
    std::vector<std::string> waitForLists(size_t count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, deadline, [&] { return m_names.size() >= count; });
        return m_names;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_names;
};

// A private home and runtime folder with the main application's bundle tree, whose login item is
// the stand-in helper, registered through the real login-item layer.
class RemoteDeviceObserverIntegration : public testing::Test {
protected:
    platform::TemporaryDirectory m_temporary;
    fs::path m_root = fs::canonical(m_temporary.path());
    platform::ScopedEnvironmentVariable m_home { "HOME", (m_root / "home").string() };
    platform::ScopedEnvironmentVariable m_runtime { "XDG_RUNTIME_DIR", (m_root / "run").string() };
    platform::ScopedEnvironmentVariable m_config { "XDG_CONFIG_HOME", std::nullopt };
    platform::ScopedEnvironmentVariable m_state { "XDG_STATE_HOME", std::nullopt };
    fs::path m_application = m_root / "Ampora.app";
    fs::path m_autostartEntry = m_root / "home" / ".config" / "autostart" / "app.ampora.Ampora.Helper.desktop";
    std::shared_ptr<Delegate> m_delegate = std::make_shared<Delegate>();

    void SetUp() override
    {
        fs::create_directories(m_root / "home");
        ASSERT_EQ(::mkdir((m_root / "run").c_str(), 0700), 0);
        writeInfo(m_application, { { "CFBundleIdentifier", platform::Value("app.ampora.Ampora") } });
        fs::path helper = m_application / "Contents" / "Library" / "LoginItems" / "app.ampora.Ampora.Helper.app";
        writeInfo(helper, { { "CFBundleIdentifier", platform::Value("app.ampora.Ampora.Helper") }, { "CFBundleExecutable", platform::Value("AmporaHelper") } });
        fs::create_directories(helper / "Contents" / "MacOS");
        fs::copy_file(STAND_IN_SERVICE_PROGRAM, helper / "Contents" / "MacOS" / "AmporaHelper");
        platform::LoginItems::setShared(std::make_shared<platform::LoginItemsXdg>(m_application.string()));
    }

    void TearDown() override
    {
        platform::LoginItems::setShared(nullptr);
        for (pid_t pid : starts())
            ::kill(pid, SIGKILL);
    }

    static void writeInfo(const fs::path& bundle, platform::Value::Dictionary info)
    {
        fs::create_directories(bundle / "Contents");
        ASSERT_TRUE(platform::writePlistFile((bundle / "Contents" / "Info.plist").string(), platform::Value(std::move(info)), platform::PlistFormat::xml));
    }

    std::shared_ptr<const platform::Bundle> extension()
    {
        fs::path path = m_root / "Widget.appex";
        writeInfo(path, { { "CFBundleIdentifier", platform::Value("app.ampora.Ampora.WidgetExtension") } });
        return platform::Bundle::atPath(path.string());
    }

    // The stand-in helper processes started so far.
    std::vector<pid_t> starts() const
    {
        std::ifstream file(m_root / "home" / "service-starts");
        std::vector<pid_t> pids;
        for (pid_t pid; file >> pid;)
            pids.push_back(pid);
        return pids;
    }

    static std::string keyboardOf(pid_t pid) { return "Keyboard of " + std::to_string(pid); }
};

TEST_F(RemoteDeviceObserverIntegration, MainApplicationStartsTheHelperAndFollowsItsRestart)
{
    auto observer = RemoteDeviceObserver::create(true, platform::Bundle::atPath(m_application.string()));
    observer->setDelegate(m_delegate);
    observer->start();

    auto names = m_delegate->waitForLists(1);
    auto started = starts();
    ASSERT_EQ(started.size(), 1u);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], keyboardOf(started[0]));
    EXPECT_TRUE(fs::exists(m_autostartEntry));

    platform::LogCapture capture;
    ASSERT_EQ(::kill(started[0], SIGKILL), 0);
    names = m_delegate->waitForLists(2);
    started = starts();
    ASSERT_EQ(started.size(), 2u);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], keyboardOf(started[1]));
    EXPECT_EQ(capture.count("connection was interrupted: "), 1u);
}

TEST_F(RemoteDeviceObserverIntegration, SynchronousObserversAnswerFromTheHelper)
{
    auto application = RemoteDeviceObserver::create(false, platform::Bundle::atPath(m_application.string()));
    application->setDelegate(m_delegate);
    application->start();
    auto started = starts();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(m_delegate->waitForLists(1), std::vector<std::string> { keyboardOf(started[0]) });

    // An extension connects by name alone: it registers nothing.
    fs::remove(m_autostartEntry);
    auto widget = RemoteDeviceObserver::create(false, extension());
    widget->start();
    std::optional<ConcreteDeviceList> answer;
    int calls = 0;
    widget->devices([&](std::optional<ConcreteDeviceList> devices, std::optional<platform::Error>) {
        ++calls;
        answer = std::move(devices);
    });
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->size(), 1u);
    EXPECT_EQ(answer->front()->deviceName(), keyboardOf(started[0]));
    EXPECT_FALSE(fs::exists(m_autostartEntry));
    EXPECT_EQ(starts().size(), 1u);
}

} // namespace
} // namespace ampora
