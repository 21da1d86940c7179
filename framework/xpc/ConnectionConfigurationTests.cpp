/*
 * Runs the connection configuration over real listeners and connections inside the test process.
 * The fixture starts a listener whose Acceptor configures the server end of each connection, while
 * connect() makes the client end. Requests then go from the client to Service, and pushes go from
 * an accepted connection to the client's Delegate. Deliveries may come on other threads, so
 * Delegate and Acceptor guard their lists with a mutex and let the test wait on a condition
 * variable.
 */
#include "framework/xpc/ConnectionConfiguration.h"

#include "framework/model/FakeDevice.h"
#include "framework/xpc/DeviceObserverRemote.h"
#include "framework/xpc/DeviceObserverRemoteDelegateProxy.h"
#include "framework/xpc/DeviceObserverRemoteExport.h"
#include "framework/xpc/DeviceObserverRemoteProxy.h"
#include "framework/xpc/RemoteInterfaces.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"
#include "platform/xpc/XPCError.h"
#include "platform/xpc/XPCListener.h"

#include <gtest/gtest.h>

#include <condition_variable>

namespace ampora {
namespace {

// Upper limit for each wait, so that a lost message fails the test instead of hanging it.
constexpr auto deadline = std::chrono::seconds(10);
const char* serviceName = "test.devices";

// Answers at once from a fixed list, never with an error.
class Service final : public DeviceObserverRemote {
public:
    explicit Service(ConcreteDeviceList devices)
        : m_devices(std::move(devices))
    {
    }
    void devices(DevicesCompletionHandler completionHandler) override { completionHandler(m_devices, std::nullopt); }
    void checkForUpdates() override { }

private:
    ConcreteDeviceList m_devices;
};

// Records pushes; shared with the connection, which may deliver after a test ends.
class Delegate final : public DeviceObserverRemoteDelegate {
public:
    void didUpdateDevices(ConcreteDeviceList devices) override
    {
        std::lock_guard lock(m_mutex);
        m_pushes.push_back(std::move(devices));
        m_changed.notify_all();
    }
    // Returns at once when a push has already arrived, and none after the deadline. The push is
    // copied and not removed, so a second call gives the first push again.
    std::optional<ConcreteDeviceList> waitForPush()
    {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, deadline, [&] { return !m_pushes.empty(); }))
            return std::nullopt;
        return m_pushes.front();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<ConcreteDeviceList> m_pushes;
};

// Server end of the tests: configures, resumes and keeps every connection that comes in.
class Acceptor final : public platform::XPCListenerDelegate {
public:
    explicit Acceptor(std::shared_ptr<Service> service)
        : m_service(std::move(service))
    {
    }
    bool listenerShouldAcceptNewConnection(platform::XPCListener&, const std::shared_ptr<platform::XPCConnection>& connection) override
    {
        // The interfaces and the exported object must be in place before the connection is
        // resumed, since messages can be handled from then on.
        configureServerConnection(*connection, m_service);
        connection->resume();
        std::lock_guard lock(m_mutex);
        m_connections.push_back(connection);
        m_changed.notify_all();
        return true;
    }
    std::shared_ptr<platform::XPCConnection> waitForConnection()
    {
        auto connections = waitForConnections(1);
        return connections.empty() ? nullptr : connections.front();
    }
    // The connections accepted so far, once there are `count` of them or the deadline passed.
    std::vector<std::shared_ptr<platform::XPCConnection>> waitForConnections(size_t count)
    {
        // The result may be shorter than `count` after a timeout, so callers check its size before
        // indexing.
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, deadline, [&] { return m_connections.size() >= count; });
        return m_connections;
    }
    ~Acceptor() override
    {
        for (auto& connection : m_connections)
            connection->invalidate();
    }

private:
    std::shared_ptr<Service> m_service;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::shared_ptr<platform::XPCConnection>> m_connections;
};

class ConnectionConfigurationTest : public ::testing::Test {
protected:
    void serve(ConcreteDeviceList devices)
    {
        acceptor = std::make_shared<Acceptor>(std::make_shared<Service>(std::move(devices)));
        listener = platform::XPCListener::create(serviceName);
        listener->setDelegate(acceptor);
        // A failed assertion leaves only serve(), not the test that called it.
        ASSERT_TRUE(listener->resume());
    }
    void TearDown() override
    {
        // Both checks are needed: a test may use neither serve() nor connect(), as
        // ConfiguringTwiceIsLikeConfiguringOnce does.
        if (listener)
            listener->invalidate();
        if (client)
            client->invalidate();
    }
    // Keeps the connection in `client` for TearDown. A test that needs a second client makes and
    // invalidates that one itself.
    std::shared_ptr<platform::XPCConnection> connect()
    {
        client = platform::XPCConnection::create(serviceName);
        configureClientConnection(*client, delegate);
        client->resume();
        return client;
    }

    // `runtime` must be declared before `runtimeVariable`, whose initialiser takes its path. Both
    // are destroyed after the listener and the client.
    platform::TemporaryDirectory runtime;
    platform::ScopedEnvironmentVariable runtimeVariable { "XDG_RUNTIME_DIR", runtime.path().string() };
    std::shared_ptr<Acceptor> acceptor;
    std::shared_ptr<platform::XPCListener> listener;
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    std::shared_ptr<platform::XPCConnection> client;
};

TEST_F(ConnectionConfigurationTest, EmptyReplyArrivesAsAnEmptyList)
{
    serve({});
    // With the synchronous proxy the reply handler has run before `devices` returns, so a plain
    // counter is enough and can be checked straight afterwards.
    DeviceObserverRemoteProxy proxy(connect()->synchronousRemoteObjectProxyWithErrorHandler([](const platform::Error& error) { ADD_FAILURE() << error.description(); }));
    int calls = 0;
    proxy.devices([&](std::optional<ConcreteDeviceList> devices, std::optional<platform::Error> error) {
        ++calls;
        ASSERT_TRUE(devices);
        EXPECT_TRUE(devices->empty());
        EXPECT_FALSE(error);
    });
    EXPECT_EQ(calls, 1);
}

TEST_F(ConnectionConfigurationTest, PushesReachTheClientsDelegate)
{
    serve({});
    connect();
    auto accepted = acceptor->waitForConnection();
    ASSERT_TRUE(accepted);
    auto keyboard = ConcreteDevice::create(*FakeDevice::create({ .identifier = "kb", .deviceName = "Keyboard", .batteryPercentLevel = 80 }));
    // Sent from the accepted end, whose remote object is the client's delegate.
    DeviceObserverRemoteDelegateProxy(accepted->remoteObjectProxy()).didUpdateDevices({ keyboard });
    auto push = delegate->waitForPush();
    ASSERT_TRUE(push);
    ASSERT_EQ(push->size(), 1u);
    // The received device was decoded from the message, so it is compared by content and not by
    // pointer.
    EXPECT_TRUE((*push)[0]->isEqual(keyboard.get()));
}

TEST_F(ConnectionConfigurationTest, OneEncodedPushReachesEveryClientAndADeadOneGetsItsErrorHandler)
{
    serve({});
    connect();
    // Each client has its own delegate, which lets the test tell the two deliveries apart.
    auto secondDelegate = std::make_shared<Delegate>();
    auto second = platform::XPCConnection::create(serviceName);
    configureClientConnection(*second, secondDelegate);
    second->resume();
    auto accepted = acceptor->waitForConnections(2);
    ASSERT_EQ(accepted.size(), 2u);
    // Nothing listens under this name, so a push through this connection must end in its error
    // handler. It exports no object because it is only used for sending.
    auto dead = platform::XPCConnection::create("test.nobody");
    configureServerConnection(*dead, nullptr);
    dead->resume();

    struct Errors {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<int64_t> codes;
    };
    // The handler holds a share of this state, so it stays valid even if an error is reported
    // after the test has returned.
    auto errors = std::make_shared<Errors>();
    auto recordError = [errors](const platform::Error& error) {
        std::lock_guard lock(errors->mutex);
        errors->codes.push_back(error.code());
        errors->changed.notify_all();
    };
    auto keyboard = ConcreteDevice::create(*FakeDevice::create({ .identifier = "kb", .deviceName = "Keyboard", .batteryPercentLevel = 80 }));
    // Encoded once and then sent over all three connections, so sending must not use the message
    // up.
    const platform::XPCMessage message = DeviceObserverRemoteDelegateProxy::didUpdateDevicesMessage({ keyboard });
    for (auto& connection : { accepted[0], accepted[1], dead })
        DeviceObserverRemoteDelegateProxy(connection->remoteObjectProxyWithErrorHandler(recordError)).didUpdateDevices(message);

    for (Delegate* recipient : { delegate.get(), secondDelegate.get() }) {
        auto push = recipient->waitForPush();
        ASSERT_TRUE(push);
        ASSERT_EQ(push->size(), 1u);
        EXPECT_TRUE((*push)[0]->isEqual(keyboard.get()));
    }
    std::unique_lock lock(errors->mutex);
    ASSERT_TRUE(errors->changed.wait_for(lock, deadline, [&] { return !errors->codes.empty(); }));
    // Exactly one code is expected: the dead connection reports `invalid`, and neither live one
    // has reported anything.
    EXPECT_EQ(errors->codes, std::vector<int64_t> { platform::XPCError::invalid });
    // Released before the invalidation, so that an error handler running because of it could take
    // the mutex.
    lock.unlock();
    // TearDown knows only `client`, so the second connection is invalidated here.
    second->invalidate();
}

TEST_F(ConnectionConfigurationTest, DeviceListsAllowOnlyArraysOfSnapshots)
{
    serve({});
    std::mutex mutex;
    std::condition_variable changed;
    bool invalidated = false;
    auto connection = connect();
    connection->setInvalidationHandler([&] {
        std::lock_guard lock(mutex);
        invalidated = true;
        changed.notify_all();
    });
    auto accepted = acceptor->waitForConnection();
    ASSERT_TRUE(accepted);
    // Sends through the plain remote object, because the typed proxy only takes device lists. The
    // array itself is allowed, but the text inside it is not a ConcreteDevice, and the client is
    // expected to invalidate its connection.
    accepted->remoteObjectProxy().send(DeviceObserverRemoteDelegate::didUpdateDevicesSelector, { platform::ArchiveObject(platform::Value(platform::Value::Array { platform::Value("x") })) });
    std::unique_lock lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, deadline, [&] { return invalidated; }));
}

TEST_F(ConnectionConfigurationTest, ConfiguringTwiceIsLikeConfiguringOnce)
{
    // Never resumed: the test only inspects what the configuration has set.
    auto connection = platform::XPCConnection::create(serviceName);
    auto service = std::make_shared<Service>(ConcreteDeviceList {});
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        configureServerConnection(*connection, service);
        EXPECT_EQ(connection->exportedInterface()->classes(DeviceObserverRemote::devicesSelector, 0, true), RemoteInterfaces::deviceListClasses());
        // Only reply argument 0, the list, is restricted; argument 1 keeps the default classes.
        EXPECT_EQ(connection->exportedInterface()->classes(DeviceObserverRemote::devicesSelector, 1, true), platform::XPCInterface::defaultClasses());
        EXPECT_EQ(connection->remoteObjectInterface()->classes(DeviceObserverRemoteDelegate::didUpdateDevicesSelector, 0, false), RemoteInterfaces::deviceListClasses());
        auto exported = std::dynamic_pointer_cast<DeviceObserverRemoteExport>(connection->exportedObject());
        ASSERT_TRUE(exported);
        // The connection holds a wrapper, so the service has to be compared with the object inside
        // it.
        EXPECT_EQ(exported->object(), service);
    }
    // Configuring with no object also removes the one exported before.
    configureServerConnection(*connection, nullptr);
    EXPECT_FALSE(connection->exportedObject());
}

}
}
