/*
 * Tests the device service over a real socket between two processes: this one is the client, and a
 * small server program is started by the tests that need one. Handlers run on other threads and
 * report what happened as named events, which the test body waits for or counts. A test normally
 * starts the server, connects, and then makes requests through a proxy, as the proxy needs the
 * connection that connect() made. The cases cover empty and filled lists, a killed server, a name
 * without a server, and malformed input on a raw socket.
 */
#include "framework/xpc/ConnectionConfiguration.h"
#include "framework/xpc/DeviceObserverRemoteProxy.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"
#include "platform/xpc/XPCError.h"
#include "platform/xpc/XPCServiceDirectory.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ampora {
namespace {

constexpr auto deadline = std::chrono::seconds(10);
const char* serviceName = "test.wire.devices";

// Waits for named events from handlers on other threads; shared with handlers that may outlive a test.
class Events {
public:
    void add(const std::string& event)
    {
        std::lock_guard lock(m_mutex);
        ++m_counts[event];
        m_changed.notify_all();
    }
    // Not const, because looking up a name that has not been seen adds it with a count of 0.
    int count(const std::string& event)
    {
        std::lock_guard lock(m_mutex);
        return m_counts[event];
    }
    bool waitFor(const std::string& event)
    {
        std::unique_lock lock(m_mutex);
        // Counts are kept, so an event that came before this call is found at once. Waiting does
        // not use it up either: to prove that something happened once, check count().
        return m_changed.wait_for(lock, deadline, [&] { return m_counts[event] > 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, int> m_counts;
};

class Delegate final : public DeviceObserverRemoteDelegate {
public:
    explicit Delegate(std::shared_ptr<Events> events)
        : m_events(std::move(events))
    {
    }
    // The size becomes part of the event's name, so a push of the wrong length leaves the expected
    // event missing.
    void didUpdateDevices(ConcreteDeviceList devices) override { m_events->add("push of " + std::to_string(devices.size())); }

private:
    std::shared_ptr<Events> m_events;
};

// Starts WireTestServer in the test's own runtime folder and waits until it listens.
class WireTest : public ::testing::Test {
protected:
    // The server's standard output is a pipe back to the test, and its "ready" line is the signal
    // that clients may connect.
    void startServer(int deviceCount)
    {
        int output[2];
        ASSERT_EQ(pipe(output), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        std::string count = std::to_string(deviceCount);
        char* arguments[] = { const_cast<char*>(WIRE_TEST_SERVER), const_cast<char*>(serviceName), count.data(), nullptr };
        ASSERT_EQ(posix_spawn(&m_server, WIRE_TEST_SERVER, &actions, nullptr, arguments, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // With the parent's write end closed, a server that exits early ends the pipe: poll
        // returns, read gives 0, and the test fails at once instead of waiting for the full ten
        // seconds.
        close(output[1]);
        pollfd ready { output[0], POLLIN, 0 };
        ASSERT_EQ(poll(&ready, 1, int(std::chrono::milliseconds(deadline).count())), 1) << "the server did not start";
        char line[16] = { };
        // Reads at most 15 of the 16 zeroed bytes, so `line` stays a terminated string.
        EXPECT_GT(read(output[0], line, sizeof line - 1), 0);
        EXPECT_STREQ(line, "ready\n");
        close(output[0]);
    }
    void killServer()
    {
        if (m_server > 0) {
            kill(m_server, SIGKILL);
            // Waits for the exit as well, so the server's sockets are closed when this returns.
            // Setting the id to 0 lets TearDown call this again after a test has killed the server
            // itself.
            waitpid(m_server, nullptr, 0);
            m_server = 0;
        }
    }
    void TearDown() override
    {
        // The client goes first, so that ending the server does not reach it as an interruption.
        // It is null if the test stopped before connecting.
        if (m_client)
            m_client->invalidate();
        killServer();
    }

    std::shared_ptr<platform::XPCConnection> connect(const char* name = serviceName)
    {
        m_client = platform::XPCConnection::create(name);
        configureClientConnection(*m_client, std::make_shared<Delegate>(events));
        // The handlers are set before resume, so nothing that arrives can come too early for them.
        // They hold the events by shared pointer and not the fixture, which they may outlive.
        m_client->setInterruptionHandler([events = events] { events->add("interrupted"); });
        m_client->setInvalidationHandler([events = events] { events->add("invalidated"); });
        m_client->resume();
        return m_client;
    }
    // Needs connect() first. With `synchronous` the reply or error handler has run when the call
    // returns, so tests may capture locals by reference; otherwise handlers must own what they
    // use.
    DeviceObserverRemoteProxy proxy(bool synchronous)
    {
        auto onError = [events = events](const platform::Error& error) { events->add("error " + std::to_string(error.code())); };
        return DeviceObserverRemoteProxy(synchronous ? m_client->synchronousRemoteObjectProxyWithErrorHandler(onError)
                                                     : m_client->remoteObjectProxyWithErrorHandler(onError));
    }

    platform::TemporaryDirectory runtime;
    // Gives each test a runtime folder of its own, which the server inherits through `environ`, so
    // both sides look up the service name in the same place.
    platform::ScopedEnvironmentVariable runtimeVariable { "XDG_RUNTIME_DIR", runtime.path().string() };
    std::shared_ptr<Events> events = std::make_shared<Events>();
    pid_t m_server = 0;
    std::shared_ptr<platform::XPCConnection> m_client;
};

TEST_F(WireTest, EmptyListArrivesAsAnEmptyListAndEachRequestCompletesOnce)
{
    startServer(0);
    connect();
    proxy(false).devices([events = events](std::optional<ConcreteDeviceList> devices, std::optional<platform::Error> error) {
        events->add(devices && devices->empty() && !error ? "async empty list" : "async other");
    });
    int synchronousCalls = 0;
    proxy(true).devices([&](std::optional<ConcreteDeviceList> devices, std::optional<platform::Error> error) {
        ++synchronousCalls;
        EXPECT_TRUE(devices && devices->empty());
        EXPECT_FALSE(error);
    });
    // Can be checked without waiting, since the synchronous call has returned.
    EXPECT_EQ(synchronousCalls, 1);
    ASSERT_TRUE(events->waitFor("async empty list"));
    EXPECT_TRUE(events->waitFor("push of 0"));
    // A further round trip orders after any second call of the first handler.
    proxy(true).devices([](auto, auto) { });
    EXPECT_EQ(events->count("async empty list"), 1);
    EXPECT_EQ(events->count("async other"), 0);
}

TEST_F(WireTest, SnapshotsArriveWithTheirFields)
{
    startServer(10);
    connect();
    std::optional<ConcreteDeviceList> received;
    proxy(true).devices([&](std::optional<ConcreteDeviceList> devices, std::optional<platform::Error>) { received = std::move(devices); });
    ASSERT_TRUE(received);
    ASSERT_EQ(received->size(), 10u);
    // The server derives the fields from the index: for 3 the level is 3 * 10 = 30, and an odd
    // index means not charging.
    EXPECT_EQ((*received)[3]->description(), "(identifier: device-3, name: Device 3, battery: 30%, isCharging: false, icon name: nil)");
    EXPECT_TRUE(events->waitFor("push of 10"));
}

TEST_F(WireTest, KillingTheServerInterruptsTheClient)
{
    startServer(1);
    connect();
    // A completed round trip shows that the connection is up, so the kill hits a live one.
    proxy(true).devices([](auto, auto) { });
    killServer();
    EXPECT_TRUE(events->waitFor("interrupted"));
    proxy(true).devices([](auto, auto) { ADD_FAILURE() << "answered after the server was killed"; });
    EXPECT_TRUE(events->waitFor("error 4097"));
    // An interruption leaves the connection valid: a later request fails with its own error, but
    // the invalidation handler must not run.
    EXPECT_EQ(events->count("invalidated"), 0);
}

TEST_F(WireTest, NameNobodyServesGivesInvalidationAndTheRequestsErrorHandler)
{
    // No server is started here, so the connection can't be made. That counts as an invalidation,
    // with error 4099 for the request, and not as an interruption.
    connect("test.wire.nobody");
    proxy(false).devices([events = events](auto, auto) { events->add("answered"); });
    EXPECT_TRUE(events->waitFor("invalidated"));
    EXPECT_TRUE(events->waitFor("error 4099"));
    EXPECT_EQ(events->count("answered"), 0);
    EXPECT_EQ(events->count("interrupted"), 0);
}

TEST_F(WireTest, GarbageOrOversizedFramesEndThatConnectionNotTheServer)
{
    startServer(2);
    const std::vector<std::vector<uint8_t>> inputs {
        { 0, 0, 0, 8, 'n', 'o', 't', ' ', 'a', 'p', 'l', 'i' },
        { 0x7f, 0xff, 0xff, 0xff, 0 },
    };
    for (const auto& input : inputs) {
        std::string reason;
        // A plain socket instead of an XPCConnection, so that the bytes go out exactly as listed.
        int fd = platform::XPCChannel::connectSocket(*platform::XPCServiceDirectory::socketPath(serviceName), &reason);
        ASSERT_GE(fd, 0) << reason;
        // MSG_NOSIGNAL turns a write to a closed socket into an error, where SIGPIPE would end the
        // whole test program.
        ASSERT_EQ(send(fd, input.data(), input.size(), MSG_NOSIGNAL), ssize_t(input.size()));
        // The server answers with its "accepted" frame and maybe a push, then closes.
        bool closed = false;
        for (auto until = std::chrono::steady_clock::now() + deadline; !closed && std::chrono::steady_clock::now() < until;) {
            pollfd readable { fd, POLLIN, 0 };
            char buffer[4096];
            // A recv of 0 means that the server has closed its end. Bytes that arrive before it
            // are dropped and the loop goes on, with polls of 100 ms until the deadline.
            closed = poll(&readable, 1, 100) == 1 && recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) == 0;
        }
        EXPECT_TRUE(closed);
        close(fd);
    }
    // The same server process must still answer an ordinary client after both inputs.
    connect();
    std::optional<ConcreteDeviceList> received;
    proxy(true).devices([&](std::optional<ConcreteDeviceList> devices, std::optional<platform::Error>) { received = std::move(devices); });
    ASSERT_TRUE(received);
    EXPECT_EQ(received->size(), 2u);
}

}
}
