/*
 * Checks how a RemoteDeviceObserver connects to the helper's device service, passes device lists
 * on and copes when the helper is absent. The fixture's `serve()` puts a listener into this
 * process, and its Service answers with one keyboard at 80 percent. Lists the observer forwards by
 * itself collect in Delegate, while direct requests made through `ask()` fill an Answer. Service
 * and Delegate can be reached from other threads than the test's, so both guard their state with a
 * mutex and wake waiting tests through a condition variable. Extensions are expected to leave the
 * login items alone; the main application registers the helper there.
 */
#include "framework/xpc/RemoteDeviceObserver.h"

#include "framework/model/FakeDevice.h"
#include "framework/xpc/ConnectionConfiguration.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyList.h"
#include "platform/log/LogCapture.h"
#include "platform/servicemanagement/FakeLoginItems.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"
#include "platform/xpc/XPCListener.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>

namespace ampora {
namespace {

namespace fs = std::filesystem;

// An upper limit, not a delay: the waits end as soon as their condition holds, so only a failing
// test takes the full ten seconds.
constexpr auto deadline = std::chrono::seconds(10);
// The part of the log line that does not depend on the cause. Counting it gives the number of
// failed set-ups, and the cause follows directly after the colon.
constexpr const char* retryMessage = "failed to create connection, re-attempting in 10 seconds: ";

// The helper's service in this process: answers with a fixed list and counts update checks.
class Service final : public DeviceObserverRemote, public platform::XPCListenerDelegate {
public:
    void devices(DevicesCompletionHandler completionHandler) override
    {
        ConcreteDeviceList devices;
        devices.push_back(ConcreteDevice::create(FakeDevice({ .identifier = "kb", .deviceName = "Keyboard", .batteryPercentLevel = 80 })));
        completionHandler(devices, std::nullopt);
    }
    void checkForUpdates() override
    {
        std::lock_guard lock(m_mutex);
        ++m_updateChecks;
        m_changed.notify_all();
    }
    bool listenerShouldAcceptNewConnection(platform::XPCListener&, const std::shared_ptr<platform::XPCConnection>& connection) override
    {
        // The connection must know its interfaces and its exported object before it is resumed,
        // since requests may be delivered from then on.
        configureServerConnection(*connection, std::static_pointer_cast<DeviceObserverRemote>(shared()));
        connection->resume();
        std::lock_guard lock(m_mutex);
        // Kept so that `invalidate()` can end the connection from this side when the test is torn
        // down.
        m_connections.push_back(connection);
        return true;
    }
    void invalidate()
    {
        std::lock_guard lock(m_mutex);
        for (auto& connection : m_connections)
            connection->invalidate();
        m_connections.clear();
    }
    bool waitForUpdateCheck()
    {
        std::unique_lock lock(m_mutex);
        // The predicate looks at the count under the lock, so a check that came in before this
        // call is seen too and no notification can be missed.
        return m_changed.wait_for(lock, deadline, [&] { return m_updateChecks > 0; });
    }
    void setShared(std::weak_ptr<Service> self) { m_self = std::move(self); }

private:
    std::shared_ptr<Service> shared() const { return m_self.lock(); }

    // Weak, because the fixture owns the service; a strong pointer to itself would keep it alive
    // for good.
    std::weak_ptr<Service> m_self;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_updateChecks = 0;
    std::vector<std::shared_ptr<platform::XPCConnection>> m_connections;
};

// Stores the received lists in order of arrival, so a test can check how many updates came as well
// as what they held.
class Delegate final : public DeviceObserverRemoteDelegate {
public:
    void didUpdateDevices(ConcreteDeviceList devices) override
    {
        std::lock_guard lock(m_mutex);
        m_lists.push_back(std::move(devices));
        m_changed.notify_all();
    }
    std::vector<ConcreteDeviceList> lists() const
    {
        // The result is a copy made under the lock, so a test can go through it while further
        // lists arrive.
        std::lock_guard lock(m_mutex);
        return m_lists;
    }
    bool waitForList()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, deadline, [&] { return !m_lists.empty(); });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<ConcreteDeviceList> m_lists;
};

// What one request produced. `calls` tells a handler that ran exactly once from one that never ran
// or ran twice, which the two optionals alone could not show.
struct Answer {
    int calls = 0;
    std::optional<ConcreteDeviceList> devices;
    std::optional<platform::Error> error;
};

// A private runtime folder, bundle trees for the main application and an extension, and a
// recording login-item layer.
class RemoteDeviceObserverTest : public testing::Test {
protected:
    // The order of these members matters: the folder comes first because the path and the
    // environment variable are made from it, and it is destroyed last, after the overrides have
    // been undone.
    platform::TemporaryDirectory m_temporary;
    fs::path m_root = fs::canonical(m_temporary.path());
    platform::ScopedEnvironmentVariable m_runtime { "XDG_RUNTIME_DIR", m_root.string() };
    std::shared_ptr<platform::FakeLoginItems> m_loginItems = std::make_shared<platform::FakeLoginItems>();
    platform::ScopedOverride<std::shared_ptr<platform::LoginItems>> m_installedLoginItems { platform::LoginItems::backendOverride(), m_loginItems };
    std::shared_ptr<Delegate> m_delegate = std::make_shared<Delegate>();
    std::shared_ptr<Service> m_service;
    std::shared_ptr<platform::XPCListener> m_listener;

    void TearDown() override
    {
        // The listener goes first, so that no new connection is accepted while the service drops
        // those it has.
        if (m_listener)
            m_listener->invalidate();
        if (m_service)
            m_service->invalidate();
    }

    // `name` may be a path of several folders, because missing parents are created as well. The
    // property list holds nothing but the identifier.
    std::shared_ptr<const platform::Bundle> bundle(const std::string& name, const std::string& identifier)
    {
        fs::path path = m_root / name;
        fs::create_directories(path / "Contents");
        platform::writePlistFile((path / "Contents" / "Info.plist").string(),
            platform::Value(platform::Value::Dictionary { { "CFBundleIdentifier", platform::Value(identifier) } }), platform::PlistFormat::xml);
        return platform::Bundle::atPath(path.string());
    }
    std::shared_ptr<const platform::Bundle> extension() { return bundle("Widget.appex", "app.ampora.Ampora.WidgetExtension"); }
    std::shared_ptr<const platform::Bundle> application() { return bundle("Ampora.app", "app.ampora.Ampora"); }
    void addHelper() { bundle("Ampora.app/Contents/Library/LoginItems/app.ampora.Ampora.Helper.app", "app.ampora.Ampora.Helper"); }

    void serve()
    {
        m_service = std::make_shared<Service>();
        // Must precede the listener's start: accepting a connection locks this pointer to get the
        // object to export.
        m_service->setShared(m_service);
        m_listener = platform::XPCListener::create("app.ampora.Ampora.Helper");
        m_listener->setDelegate(m_service);
        ASSERT_TRUE(m_listener->resume());
    }

    // The answer is read as soon as `devices()` returns, and the handler refers to a local
    // variable. It therefore suits only requests answered before the call returns, as with a
    // synchronous observer or one without a connection.
    static Answer ask(RemoteDeviceObserver& observer)
    {
        Answer answer;
        observer.devices([&](std::optional<ConcreteDeviceList> devices, std::optional<platform::Error> error) {
            ++answer.calls;
            answer.devices = std::move(devices);
            answer.error = std::move(error);
        });
        return answer;
    }
};

TEST_F(RemoteDeviceObserverTest, ExtensionWithoutServiceLogsTheFailedFirstRequestOnly)
{
    platform::LogCapture capture;
    auto observer = RemoteDeviceObserver::create(false, extension());
    observer->setDelegate(m_delegate);
    observer->start();

    EXPECT_EQ(capture.count("configuring connection"), 1u);
    // The one error stems from the request that `start()` makes by itself; the explicit request
    // below brings the count to two.
    EXPECT_EQ(capture.count("error: "), 1u);
    EXPECT_TRUE(m_delegate->lists().empty());
    EXPECT_TRUE(m_loginItems->calls().empty());

    Answer answer = ask(*observer);
    EXPECT_EQ(answer.calls, 1);
    EXPECT_FALSE(answer.devices);
    EXPECT_TRUE(answer.error);
    EXPECT_EQ(capture.count("error: "), 2u);
}

TEST_F(RemoteDeviceObserverTest, RequestsBeforeTheFirstSetUpReportAnError)
{
    // Without `start()` both modes must behave alike: the handler runs before the call returns,
    // with an error and no list.
    for (bool isAsync : { false, true }) {
        SCOPED_TRACE(isAsync ? "asynchronous" : "synchronous");
        platform::LogCapture capture;
        auto observer = RemoteDeviceObserver::create(isAsync, extension());
        Answer answer = ask(*observer);
        EXPECT_EQ(answer.calls, 1);
        EXPECT_FALSE(answer.devices);
        EXPECT_TRUE(answer.error);
        observer->checkForUpdates();
        // One error from the device request and one from the update check. The capture is made
        // anew in each pass, so the count does not add up over the two modes.
        EXPECT_EQ(capture.count("error: "), 2u);
    }
}

TEST_F(RemoteDeviceObserverTest, SynchronousObserverAnswersBeforeReturning)
{
    serve();
    auto observer = RemoteDeviceObserver::create(false, extension());
    observer->setDelegate(m_delegate);
    observer->start();
    // No waiting here: a synchronous observer must have delivered the first list by the time
    // `start()` returns.
    ASSERT_EQ(m_delegate->lists().size(), 1u);
    EXPECT_EQ(m_delegate->lists()[0].at(0)->deviceName(), "Keyboard");

    Answer answer = ask(*observer);
    EXPECT_EQ(answer.calls, 1);
    ASSERT_TRUE(answer.devices);
    ASSERT_EQ(answer.devices->size(), 1u);
    EXPECT_EQ(answer.devices->at(0)->identifier(), "kb");
    EXPECT_FALSE(answer.error);
    EXPECT_TRUE(m_loginItems->calls().empty());
}

TEST_F(RemoteDeviceObserverTest, AsynchronousMainApplicationRegistersAndForwards)
{
    addHelper();
    serve();
    auto observer = RemoteDeviceObserver::create(true, application());
    observer->setDelegate(m_delegate);
    observer->start();
    // In asynchronous mode the list may arrive after `start()` has returned, so the test has to
    // wait before it looks at the first element.
    ASSERT_TRUE(m_delegate->waitForList());
    EXPECT_EQ(m_delegate->lists()[0].at(0)->deviceName(), "Keyboard");
    EXPECT_EQ(m_loginItems->calls(), (std::vector<platform::FakeLoginItems::Call> { { "app.ampora.Ampora.Helper", true } }));

    observer->checkForUpdates();
    EXPECT_TRUE(m_service->waitForUpdateCheck());
}

TEST_F(RemoteDeviceObserverTest, MissingHelperBundleIsRetriedEveryTenSeconds)
{
    // Puts time under the test's control, so the retries happen through `advanceBy()` and not
    // through real waiting.
    platform::TestEnvironment environment;
    platform::LogCapture capture;
    auto observer = RemoteDeviceObserver::create(true, application());
    observer->start();
    EXPECT_EQ(capture.count(retryMessage), 1u);
    EXPECT_TRUE(capture.contains(std::string(retryMessage) + "The operation couldn’t be completed. failed to load bundle"));

    // One millisecond short of the interval nothing may happen; the next step completes exactly 10
    // seconds and brings the second attempt.
    environment.advanceBy(platform::seconds(9.999));
    EXPECT_EQ(capture.count(retryMessage), 1u);
    environment.advanceBy(platform::seconds(0.001));
    EXPECT_EQ(capture.count(retryMessage), 2u);
    // Two more intervals add two attempts to the two so far, hence four.
    environment.advanceBy(platform::seconds(20));
    EXPECT_EQ(capture.count(retryMessage), 4u);
    EXPECT_TRUE(m_loginItems->calls().empty());
    EXPECT_FALSE(ask(*observer).devices);

    // Once the bundle is there, the next retry registers it and no further retry follows.
    addHelper();
    serve();
    environment.advanceBy(platform::seconds(10));
    EXPECT_EQ(m_loginItems->calls().size(), 1u);
    // Three further intervals would raise the count to seven if the retry timer were still
    // running.
    environment.advanceBy(platform::seconds(30));
    EXPECT_EQ(capture.count(retryMessage), 4u);
}

} // namespace
} // namespace ampora
