/*
 * Runs both ends of an XPC connection in one process: the fixture serves one name out of a
 * temporary runtime directory, and the tests connect to it as clients or as raw sockets. Callbacks
 * on the connections' queues add strings to an Events log, one kept by the server and one by the
 * client side, and the test thread waits for those strings. An error is logged by its code: 4097
 * after an interruption, 4099 after an invalidation, 4101 when a single message or its reply
 * fails. The later tests go below the connection, to the channel's buffers and deadlines, and to
 * how a listener claims its name.
 */
#include "platform/xpc/XPCConnection.h"

#include "platform/dispatch/TestEnvironment.h"
#include "platform/log/LogCapture.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"
#include "platform/xpc/XPCError.h"
#include "platform/xpc/XPCFrame.h"
#include "platform/xpc/XPCListener.h"
#include "platform/xpc/XPCMessage.h"
#include "platform/xpc/XPCServiceDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <thread>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
namespace {

// Upper bound on a wait, not a delay: a wait returns as soon as its condition holds, so the ten
// seconds are spent only when something fails to happen.
constexpr auto deadline = std::chrono::seconds(10);
const char* serviceName = "test.echo";

// Both ends use this interface in both directions, so either side can call the other with the same
// selectors. Each call builds a new value, which lets a test narrow the allowed classes of its own
// copy.
XPCInterface echoInterface()
{
    // A reply count of nullopt marks a one-way message; a number, even with no arguments in the
    // message as for dropReply:, means that the sender expects a reply.
    XPCInterface echo("Echo", {
        // selector              type encoding      arguments  reply
        { "echo:withReply:",     "v32@0:8@16@?24",  1,         1 },
        { "dropReply:",          "v24@0:8@?16",     0,         1 },
        { "note:",               "v24@0:8@16",      1,         std::nullopt },
    });
    // The final false selects the message's own argument rather than the reply's. A number sent
    // with note: is therefore refused by the receiver, while the large data payloads of the buffer
    // tests are allowed.
    echo.setClasses({ &ArchiveClass::string(), &ArchiveClass::data() }, "note:", 0, false);
    return echo;
}

// Counts what happens and lets a test wait for it.
class Events {
public:
    // Runs on whichever queue delivers the event. Waiters recheck their count after each
    // notification, so an unrelated event wakes them without ending their wait.
    void add(const std::string& event)
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(event);
        m_changed.notify_all();
    }
    // A snapshot: zero says only that the event has not happened yet. Tests that check for absence
    // first wait for another event that would come with it or after it.
    size_t count(const std::string& event) const
    {
        std::lock_guard lock(m_mutex);
        return size_t(std::count(m_events.begin(), m_events.end(), event));
    }
    // Counts from the start of the log, not from the call, so an event that has already happened
    // satisfies the wait at once. To wait for a second occurrence, pass 2, not 1 again.
    bool waitFor(const std::string& event, size_t times = 1)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, deadline, [&] { return size_t(std::count(m_events.begin(), m_events.end(), event)) >= times; });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
};

// Serves as the exported object of either side; the Events it is given decides whose log shows the
// handling.
class EchoObject final : public XPCExportedObject {
public:
    explicit EchoObject(std::shared_ptr<Events> events)
        : m_events(std::move(events))
    {
    }
    // dropReply: matches no branch, so the reply block is destroyed uncalled when this returns,
    // and the sender gets error 4101 instead of a reply. note: has two meanings, chosen by the
    // text of its argument.
    void handleMessage(const std::string& selector, std::vector<ArchiveObject> arguments, XPCReplyBlock reply) override
    {
        // current() is tied to the delivery of this message on this thread. Comparing the peer's
        // process with getpid() works because client and server are the same process.
        auto connection = XPCConnection::current();
        m_events->add(connection && connection->processIdentifier() == getpid() ? "current connection" : "no current connection");
        if (selector == "echo:withReply:")
            reply(std::move(arguments));
        else if (selector == "note:" && *arguments.at(0).stringValue() == "call back")
            callBack(*connection);
        else if (selector == "note:")
            m_events->add("note");
    }

private:
    // A synchronous call to the peer from inside a handler, on the same connection.
    void callBack(XPCConnection& connection)
    {
        // Capturing this local by reference is sound because a synchronous send runs the reply or
        // the error handler before it returns. The initial text would show up in the log if
        // neither had run.
        std::string answer = "no answer";
        connection.synchronousRemoteObjectProxyWithErrorHandler([&](const Error& error) { answer = error.localizedDescription(); })
            .send("echo:withReply:", { ArchiveObject(Value("back")) }, [&](std::vector<ArchiveObject> reply) { answer = *reply.at(0).stringValue(); });
        m_events->add("called back: " + answer);
    }

    std::shared_ptr<Events> m_events;
};

// Accepts connections and keeps what the tests inspect. The listener's queue writes the members
// while the test thread reads them, hence the mutex and the atomic flag.
class Server final : public XPCListenerDelegate {
public:
    std::atomic<bool> accept = true;
    // Shared with the handlers, which may run after the test has ended.
    std::shared_ptr<Events> events = std::make_shared<Events>();

    // Called on the listener's queue; the test reads what it keeps through the accessors.
    bool listenerShouldAcceptNewConnection(XPCListener&, const std::shared_ptr<XPCConnection>& connection) override
    {
        // Returning before anything is set or recorded leaves the connection out of connections(),
        // and its client sees an invalidation.
        if (!accept)
            return false;
        // All of the configuration comes before resume(), because messages may be delivered from
        // then on and need the interface and the object in place.
        connection->setExportedInterface(echoInterface());
        connection->setExportedObject(std::make_shared<EchoObject>(events));
        connection->setRemoteObjectInterface(echoInterface());
        // Copies the shared pointer instead of capturing this, so the handler stays valid when it
        // runs after the Server is gone.
        connection->setInvalidationHandler([events = events] { events->add("server invalidated"); });
        {
            // Recorded before resume(), so a test that has received a reply can rely on peer() and
            // connections(). The stored reference also keeps the connection open: dropping the
            // last one would close the socket without running the invalidation handler.
            std::lock_guard lock(m_mutex);
            m_peer = connection->peerCredentials();
            m_connections.push_back(connection);
        }
        connection->resume();
        // Added after resume(), so a message may already have been handled when this event
        // appears; the connection is in the list by then.
        events->add("accepted");
        return true;
    }
    // Returns a copy, so the caller can invalidate the connections without holding the mutex that
    // the delegate takes.
    std::vector<std::shared_ptr<XPCConnection>> connections() const
    {
        std::lock_guard lock(m_mutex);
        return m_connections;
    }
    std::optional<XPCPeerCredentials> peer() const
    {
        std::lock_guard lock(m_mutex);
        return m_peer;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<XPCConnection>> m_connections;
    std::optional<XPCPeerCredentials> m_peer;
};

class XPCConnectionTest : public ::testing::Test {
protected:
    // The environment variable is a member and so is set before this runs, which puts the
    // listener's socket under the temporary directory.
    void SetUp() override
    {
        server = std::make_shared<Server>();
        listener = XPCListener::create(serviceName);
        listener->setDelegate(server);
        ASSERT_TRUE(listener->resume());
    }
    // Stops the source of new connections before ending those already accepted. Some tests have
    // invalidated them earlier; invalidate() may be repeated.
    void TearDown() override
    {
        listener->invalidate();
        for (auto& connection : server->connections())
            connection->invalidate();
    }

    // Returns without telling whether the service was reached: a failure shows up later as the
    // "invalidated" event. No exported object is set, so a test whose client must answer calls
    // builds its connection by hand.
    std::shared_ptr<XPCConnection> connect(const std::string& name = serviceName)
    {
        auto connection = XPCConnection::create(name);
        connection->setRemoteObjectInterface(echoInterface());
        connection->setExportedInterface(echoInterface());
        connection->setInterruptionHandler([events = eventsPointer] { events->add("interrupted"); });
        connection->setInvalidationHandler([events = eventsPointer] { events->add("invalidated"); });
        connection->resume();
        return connection;
    }
    // Gives an error handler that logs "error " and the code, for example "error 4099". It holds
    // its own reference to the log, as it may run on the connection's queue after the test body
    // has ended.
    XPCRemoteProxy::ErrorHandler recordError()
    {
        return [events = eventsPointer](const Error& error) { events->add("error " + std::to_string(error.code())); };
    }

    // Declared before the variable that takes its path, and destroyed after it.
    TemporaryDirectory runtime;
    ScopedEnvironmentVariable runtimeVariable { "XDG_RUNTIME_DIR", runtime.path().string() };
    std::shared_ptr<Server> server;
    std::shared_ptr<XPCListener> listener;
    std::shared_ptr<Events> eventsPointer = std::make_shared<Events>();
    // A shorthand for the same log: lambdas that may outlive the test copy eventsPointer, while
    // the test body uses this reference.
    Events& events = *eventsPointer;
};

TEST_F(XPCConnectionTest, AsynchronousReplyRunsOnceWithTheAnswer)
{
    auto connection = connect();
    std::optional<std::string> answer;
    connection->remoteObjectProxyWithErrorHandler(recordError()).send("echo:withReply:", { ArchiveObject(Value("hello")) },
        [&](std::vector<ArchiveObject> reply) {
            // Written before the event is added. The mutex inside Events then orders this write
            // before the test thread's read of answer, which has no lock of its own.
            answer = *reply.at(0).stringValue();
            events.add("reply");
        });
    ASSERT_TRUE(events.waitFor("reply"));
    EXPECT_EQ(answer, "hello");
    EXPECT_EQ(server->events->count("current connection"), 1u);
    EXPECT_EQ(events.count("reply"), 1u);
    EXPECT_EQ(events.count("error 4099") + events.count("error 4097"), 0u);

    // readlink() adds no terminating null; the zeroed array with its last byte held back supplies
    // one.
    char executable[PATH_MAX] = { };
    ASSERT_GT(readlink("/proc/self/exe", executable, sizeof executable - 1), 0);
    auto peer = server->peer();
    ASSERT_TRUE(peer);
    EXPECT_EQ(peer->processIdentifier, getpid());
    EXPECT_EQ(peer->userIdentifier, getuid());
    EXPECT_EQ(peer->executablePath, executable);
    EXPECT_EQ(connection->processIdentifier(), getpid());
}

TEST_F(XPCConnectionTest, SynchronousReplyHasRunWhenSendReturns)
{
    auto connection = connect();
    // A plain int with no wait after the send: the test passes only if the handler has finished by
    // the time send() returns.
    int replies = 0;
    connection->synchronousRemoteObjectProxyWithErrorHandler(recordError()).send("echo:withReply:", { ArchiveObject(Value(7)) },
        [&](std::vector<ArchiveObject> reply) {
            // Adds 1 only when the value is 7, so a final count of 1 checks both the answer and
            // that the handler ran once.
            replies += reply.at(0).scalarValue()->integerValue() == 7;
        });
    EXPECT_EQ(replies, 1);
}

TEST_F(XPCConnectionTest, HandlersMayWaitForTheirPeerOnTheSameConnection)
{
    // Each side's handler calls the other back synchronously while it handles a message.
    auto connection = XPCConnection::create(serviceName);
    connection->setRemoteObjectInterface(echoInterface());
    connection->setExportedInterface(echoInterface());
    // connect() sets no exported object, but here the server calls echo:withReply: on the client,
    // which needs one to answer.
    connection->setExportedObject(std::make_shared<EchoObject>(eventsPointer));
    connection->resume();
    // The server's handler for this note sends "back" to the client and blocks. The client's
    // object echoes it while that handler is still running, and the server logs "called back:
    // back".
    connection->remoteObjectProxy().send("note:", { ArchiveObject(Value("call back")) });
    ASSERT_TRUE(server->events->waitFor("called back: back"));
    // The same in reverse: the server's end sends the note, the client's handler blocks, and the
    // result lands in the client's log.
    server->connections().at(0)->remoteObjectProxy().send("note:", { ArchiveObject(Value("call back")) });
    ASSERT_TRUE(events.waitFor("called back: back"));
    // Later messages still arrive, in order, after the nested waits.
    connection->remoteObjectProxy().send("note:", { ArchiveObject(Value("call back")) });
    connection->remoteObjectProxy().send("note:", { ArchiveObject(Value("plain")) });
    // Asks for 2 because the first call back is already in the server's log.
    EXPECT_TRUE(server->events->waitFor("called back: back", 2));
    EXPECT_TRUE(server->events->waitFor("note"));
}

TEST_F(XPCConnectionTest, MessagesSentBeforeResumeWaitForIt)
{
    auto connection = XPCConnection::create(serviceName);
    connection->setRemoteObjectInterface(echoInterface());
    // The connection is still suspended, so the frame is held and goes out when resume() connects.
    connection->remoteObjectProxy().send("note:", { ArchiveObject(Value("early")) });
    connection->resume();
    EXPECT_TRUE(server->events->waitFor("note"));
}

TEST_F(XPCConnectionTest, ServiceNobodyServesGivesInvalidationAndTheErrorHandler)
{
    auto connection = connect("test.nobody");
    bool replied = false;
    // The connection may be invalidated before or after this send is queued; both orders must end
    // in error 4099 and no reply.
    connection->remoteObjectProxyWithErrorHandler(recordError()).send("echo:withReply:", { ArchiveObject(Value(1)) }, [&](auto) { replied = true; });
    ASSERT_TRUE(events.waitFor("invalidated"));
    ASSERT_TRUE(events.waitFor("error 4099"));
    // By now the connection is known to be invalidated, and a synchronous send reports that before
    // it returns, so a plain counter is enough.
    int synchronousErrors = 0;
    connection->synchronousRemoteObjectProxyWithErrorHandler([&](const Error&) { ++synchronousErrors; })
        .send("echo:withReply:", { ArchiveObject(Value(1)) }, [&](auto) { replied = true; });
    EXPECT_EQ(synchronousErrors, 1);
    EXPECT_FALSE(replied);
    EXPECT_EQ(events.count("interrupted"), 0u);
}

TEST_F(XPCConnectionTest, RefusedPeerSeesInvalidationNotInterruption)
{
    // Set before connecting, so the delegate refuses the first connection. The socket itself does
    // connect; what makes this an invalidation is that the peer closes it without having accepted.
    server->accept = false;
    auto connection = connect();
    connection->remoteObjectProxyWithErrorHandler(recordError()).send("echo:withReply:", { ArchiveObject(Value(1)) }, [](auto) { });
    ASSERT_TRUE(events.waitFor("invalidated"));
    EXPECT_TRUE(events.waitFor("error 4099"));
    EXPECT_EQ(events.count("interrupted"), 0u);
}

TEST_F(XPCConnectionTest, PeerGoingAwayInterruptsAndFailsOutstandingReplies)
{
    auto connection = connect();
    // The synchronous round trip proves that the server has accepted and recorded the connection.
    // Without it, the close below could look like a refusal and give an invalidation, or find no
    // connection to close.
    connection->synchronousRemoteObjectProxyWithErrorHandler(recordError()).send("echo:withReply:", { ArchiveObject(Value(1)) }, [](auto) { });
    connection->remoteObjectProxyWithErrorHandler(recordError()).send("dropReply:", {}, [events = eventsPointer](auto) { events->add("reply"); });
    ASSERT_TRUE(events.waitFor("error 4101")); // the server dropped the reply block
    for (auto& accepted : server->connections())
        accepted->invalidate();
    ASSERT_TRUE(events.waitFor("interrupted"));
    // An interrupted connection does not reconnect, so this send fails with 4097 even though the
    // listener is still serving.
    connection->remoteObjectProxyWithErrorHandler(recordError()).send("echo:withReply:", { ArchiveObject(Value(1)) }, [events = eventsPointer](auto) { events->add("reply"); });
    EXPECT_TRUE(events.waitFor("error 4097"));
    EXPECT_EQ(events.count("reply"), 0u);
    // Interruption leaves the invalidation handler in place; ending the connection explicitly
    // still runs it.
    connection->invalidate();
    EXPECT_TRUE(events.waitFor("invalidated"));
}

TEST_F(XPCConnectionTest, OnePreparedMessageServesEveryConnection)
{
    LogCapture capture;
    // Encoded once, with no connection involved; the same frame is then sent over both
    // connections.
    const XPCMessage note(echoInterface(), "note:", { ArchiveObject(Value("shared")) });
    auto first = connect();
    auto second = connect();
    for (auto& connection : { first, second })
        connection->remoteObjectProxyWithErrorHandler(recordError()).send(note);
    ASSERT_TRUE(server->events->waitFor("note", 2));

    // Sends that fail run the error handler as a send of the same arguments would.
    XPCInterface wider("Wider", { { "note:", "v32@0:8@16@24", 2, std::nullopt } });
    // The message carries two arguments for note:, while the connection's remote interface
    // declares one. This send fails alone with 4101 and the connection stays usable.
    first->remoteObjectProxyWithErrorHandler(recordError()).send(XPCMessage(wider, "note:", { ArchiveObject(Value(1)), ArchiveObject(Value(2)) }));
    // The data alone is as long as the largest frame allowed, so the encoding around it pushes the
    // message over the limit and no frame is made.
    const XPCMessage oversized(echoInterface(), "note:", { ArchiveObject(Value(Value::Data(XPCFrame::sizeLimit, 0))) });
    EXPECT_FALSE(oversized.frame());
    first->remoteObjectProxyWithErrorHandler(recordError()).send(oversized);
    // Two are expected: one for the mismatched interface and one for the oversized message.
    EXPECT_TRUE(events.waitFor("error 4101", 2));
    EXPECT_TRUE(capture.contains("passes the limit"));
    connect("test.nobody")->remoteObjectProxyWithErrorHandler(recordError()).send(note);
    EXPECT_TRUE(events.waitFor("error 4099"));
    for (auto& accepted : server->connections())
        accepted->invalidate();
    ASSERT_TRUE(events.waitFor("interrupted", 2));
    first->remoteObjectProxyWithErrorHandler(recordError()).send(note);
    EXPECT_TRUE(events.waitFor("error 4097"));

    // A prepared message has nowhere to put a reply handler, so a selector that expects a reply is
    // rejected on construction, as is a wrong number of arguments.
    EXPECT_THROW(XPCMessage(echoInterface(), "echo:withReply:", { ArchiveObject(Value(1)) }), std::invalid_argument);
    EXPECT_THROW(XPCMessage(echoInterface(), "note:", {}), std::invalid_argument);
}

TEST_F(XPCConnectionTest, ObjectsOfClassesNotAllowedInvalidateThatConnectionOnly)
{
    LogCapture capture;
    // The server allows only strings and data for "note:".
    auto noisy = connect();
    // The value 5 is neither a string nor data. The server refuses it while decoding and
    // invalidates its end; the client had been accepted, so it sees an interruption.
    noisy->remoteObjectProxy().send("note:", { ArchiveObject(Value(5)) });
    ASSERT_TRUE(server->events->waitFor("server invalidated"));
    EXPECT_TRUE(events.waitFor("interrupted"));
    EXPECT_TRUE(capture.contains("argument 0 of note: was refused"));

    // This client allows only strings in the reply, and the server echoes an error.
    auto strict = XPCConnection::create(serviceName);
    XPCInterface restricted = echoInterface();
    // The final true restricts argument 0 of the reply, leaving the request unrestricted. The
    // error object can thus be sent, but is refused when it comes back.
    restricted.setClasses({ &ArchiveClass::string() }, "echo:withReply:", 0, true);
    strict->setRemoteObjectInterface(restricted);
    strict->setInvalidationHandler([events = eventsPointer] { events->add("invalidated"); });
    strict->resume();
    strict->remoteObjectProxyWithErrorHandler(recordError()).send("echo:withReply:",
        { ArchiveObject::instance(std::make_shared<Error>("D", 1), ArchiveClass::error()) }, [events = eventsPointer](auto) { events->add("reply"); });
    // A refused reply fails its own message with 4101, and the whole connection is then
    // invalidated as well.
    ASSERT_TRUE(events.waitFor("error 4101"));
    EXPECT_TRUE(events.waitFor("invalidated"));
    EXPECT_EQ(events.count("reply"), 0u);

    // A new connection working normally shows that neither refusal affected the listener.
    auto third = connect();
    std::string answer;
    third->synchronousRemoteObjectProxyWithErrorHandler(recordError()).send("echo:withReply:", { ArchiveObject(Value("again")) },
        [&](std::vector<ArchiveObject> reply) { answer = *reply.at(0).stringValue(); });
    EXPECT_EQ(answer, "again");
}

TEST_F(XPCConnectionTest, GarbageAndOversizedFramesEndTheirConnectionNotTheListener)
{
    LogCapture capture;
    std::string reason;
    // The first four bytes are the length, most significant first: 5, followed by the five bytes
    // of "hello". The frame is complete but its content is not a message.
    const std::vector<uint8_t> garbage { 0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o' };
    // A length of 4294967295 with no body: the connection has to end on the length alone, without
    // waiting for the rest.
    const std::vector<uint8_t> oversized { 0xff, 0xff, 0xff, 0xff };
    for (const std::vector<uint8_t>* bytes : { &garbage, &oversized }) {
        int fd = XPCChannel::connectSocket(*XPCServiceDirectory::socketPath(serviceName), &reason);
        ASSERT_GE(fd, 0) << reason;
        ASSERT_EQ(::send(fd, bytes->data(), bytes->size(), MSG_NOSIGNAL), ssize_t(bytes->size()));
        // The log accumulates over the loop, so the second round must wait for a count of 2.
        EXPECT_TRUE(server->events->waitFor("server invalidated", bytes == &garbage ? 1 : 2));
        ::close(fd);
    }
    EXPECT_TRUE(capture.contains("passes the limit"));
    auto connection = connect();
    int replies = 0;
    connection->synchronousRemoteObjectProxyWithErrorHandler(recordError()).send("echo:withReply:", { ArchiveObject(Value(1)) }, [&](auto) { ++replies; });
    EXPECT_EQ(replies, 1);
}

TEST_F(XPCConnectionTest, PeerThatStopsReadingIsCutOff)
{
    LogCapture capture;
    // A listener of its own that accepts nothing: the socket's buffers fill and then the
    // connection's outgoing buffer.
    auto path = *XPCServiceDirectory::socketPath("test.silent");
    int silent = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address { };
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // For a Unix stream socket the kernel completes connections into the backlog, so the client
    // connects although accept() is not called.
    ASSERT_EQ(listen(silent, 1), 0);

    auto connection = connect("test.silent");
    ArchiveObject payload(Value(Value::Data(1 << 20, 7)));
    auto proxy = connection->remoteObjectProxyWithErrorHandler(recordError());
    // Sends 8 MiB more than the outgoing limit, to allow for what the socket's own buffers take
    // before the connection has to hold data itself.
    for (size_t sent = 0; sent < XPCChannel::outgoingLimit / (1 << 20) + 8; ++sent)
        proxy.send("note:", { payload });
    // Invalidated, not interrupted, because this peer never accepted the connection.
    EXPECT_TRUE(events.waitFor("invalidated"));
    EXPECT_TRUE(capture.contains("stopped reading"));
    ::close(silent);
}

// Returns a connected socket that the caller must close. It throws because the fatal gtest
// assertions can be used only in functions returning void.
int connectRaw()
{
    std::string reason;
    int fd = XPCChannel::connectSocket(*XPCServiceDirectory::socketPath(serviceName), &reason);
    if (fd < 0)
        throw std::runtime_error(reason);
    return fd;
}

// Whether the peer closed `fd`, waiting up to `timeout` for it.
bool closedByPeer(int fd, std::chrono::milliseconds timeout = deadline)
{
    pollfd polled { fd, POLLIN, 0 };
    char bytes[256];
    auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        // Only a recv() of 0, the end of the stream, counts as closed. Bytes the server has sent,
        // such as its accepted frame, are read and thrown away, and the loop goes on. Polling in
        // steps of 100 ms keeps the overall timeout roughly exact.
        if (::poll(&polled, 1, 100) > 0 && ::recv(fd, bytes, sizeof bytes, MSG_DONTWAIT) == 0)
            return true;
    }
    return false;
}

TEST_F(XPCConnectionTest, ConnectionsPastTheLimitOfAProcessAreClosedAndTheRefusalLoggedOnce)
{
    LogCapture capture;
    std::vector<int> open;
    // All of these sockets belong to this process, so they count against one peer's limit.
    for (size_t index = 0; index < XPCListener::connectionsPerPeerLimit; ++index)
        open.push_back(connectRaw());
    ASSERT_TRUE(server->events->waitFor("accepted", XPCListener::connectionsPerPeerLimit));
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Connecting succeeds even over the limit, since the kernel queues the socket first; the
        // refusal is visible only as the server closing it.
        int refused = connectRaw();
        EXPECT_TRUE(closedByPeer(refused));
        ::close(refused);
    }
    EXPECT_EQ(capture.count("refusing connections to test.echo: process " + std::to_string(getpid())), 1u);

    ::close(open.back());
    open.pop_back();
    // Closing the client's end makes the server invalidate its connection, but this event may come
    // before the server's socket is closed and the place given back, so the loop below retries.
    ASSERT_TRUE(server->events->waitFor("server invalidated"));
    // The place is free once the server's side has closed its socket.
    int again = -1;
    for (auto until = std::chrono::steady_clock::now() + deadline; again < 0 && std::chrono::steady_clock::now() < until;) {
        int fd = connectRaw();
        // A refused socket is closed quickly, so one still open after 200 ms is taken as accepted.
        if (!closedByPeer(fd, std::chrono::milliseconds(200)))
            again = fd;
        else
            ::close(fd);
    }
    // The total is the first full set plus this one; the refused attempts add nothing.
    EXPECT_TRUE(server->events->waitFor("accepted", XPCListener::connectionsPerPeerLimit + 1));
    EXPECT_TRUE(capture.contains("accepting connections to test.echo again"));
    ::close(again);
    for (int fd : open)
        ::close(fd);
}

// Leaves the process exactly one free descriptor until destroyed.
class DescriptorsExhausted {
public:
    DescriptorsExhausted()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_limit);
        // Lowers only the soft limit, so the destructor may raise it again without privileges. The
        // value 256 keeps the number of files to open small.
        rlimit lowered = m_limit;
        lowered.rlim_cur = 256;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        // Opens files until open() fails, which leaves no descriptor free.
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            m_filler.push_back(fd);
        // Guards back() and pop_back() below, which are undefined on an empty vector; it is empty
        // if no file could be opened at all.
        if (m_filler.empty())
            throw std::runtime_error("no descriptor to fill");
        ::close(m_filler.back());
        // Drops the closed descriptor from the list, as its number will be reused and the
        // destructor must not close it again.
        m_filler.pop_back();
    }
    ~DescriptorsExhausted()
    {
        for (int fd : m_filler)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &m_limit);
    }

private:
    rlimit m_limit {};
    std::vector<int> m_filler;
};

// The socket takes the last descriptor, so the channel has none for its wake-up: the connection
// is invalidated with a log line, its messages fail, and nothing is left held once there is room.
TEST_F(XPCConnectionTest, AChannelThatCannotStartInvalidatesItsConnection)
{
    LogCapture capture;
    std::shared_ptr<XPCConnection> connection;
    {
        // Only connect() runs under the shortage. The block ends before any wait, so the rest of
        // the test has descriptors to use.
        DescriptorsExhausted exhausted;
        connection = connect();
    }
    ASSERT_TRUE(events.waitFor("invalidated"));
    EXPECT_TRUE(capture.contains("cannot start the connection's thread"));
    connection->remoteObjectProxyWithErrorHandler(recordError()).send("echo:withReply:", { ArchiveObject(Value(1)) }, [](auto) { });
    EXPECT_TRUE(events.waitFor("error 4099"));
    EXPECT_EQ(events.count("interrupted"), 0u);

    // A fresh connection to the same service shows that the failed start left nothing blocking
    // later ones.
    auto again = connect();
    int replies = 0;
    again->synchronousRemoteObjectProxyWithErrorHandler(recordError()).send("echo:withReply:", { ArchiveObject(Value(7)) },
        [&](std::vector<ArchiveObject> reply) { replies += reply.at(0).scalarValue()->integerValue() == 7; });
    EXPECT_EQ(replies, 1);
}

TEST_F(XPCConnectionTest, AFrameNotCompletedInTimeEndsItsConnection)
{
    // Lets the test move the clock that the frame deadline uses, so the deadline passes without a
    // real wait.
    TestEnvironment environment;
    LogCapture capture;
    int fd = connectRaw();
    // Announces 100 bytes and sends 6 of them, so the frame stays incomplete by 94 bytes.
    const uint8_t started[] = { 0, 0, 0, 100, 'b', 'p', 'l', 'i', 's', 't' };
    ASSERT_EQ(::send(fd, started, sizeof started, MSG_NOSIGNAL), ssize_t(sizeof started));
    // The channel's thread reads the bytes and arms the deadline on its own time.
    for (auto until = std::chrono::steady_clock::now() + deadline; XPCChannel::pendingFrameDeadlines() == 0 && std::chrono::steady_clock::now() < until;)
        std::this_thread::yield();
    ASSERT_EQ(XPCChannel::pendingFrameDeadlines(), 1u);

    // Stops one second short of the deadline, where the connection must still be open; the later
    // step of one second reaches it exactly.
    environment.advanceBy(XPCChannel::frameDeadline - std::chrono::seconds(1));
    char byte;
    // MSG_PEEK looks at the first byte without consuming it, and MSG_DONTWAIT keeps the check from
    // blocking.
    EXPECT_EQ(::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK), 1) << "only the accepted frame has come";
    EXPECT_EQ(server->events->count("server invalidated"), 0u);
    environment.advanceBy(std::chrono::seconds(1));
    EXPECT_TRUE(server->events->waitFor("server invalidated"));
    EXPECT_TRUE(capture.contains("a frame was not completed within 10 seconds"));
    ::close(fd);
}

// The receiving end of a socket pair, which never reads.
class RecordingClient final : public XPCChannel::Client {
public:
    void channelDidReceiveFrame(XPCFrame) override { }
    // Logs the reason itself as the event, so a test waits for the exact text, not for a part of
    // it.
    void channelDidClose(XPCChannel::Closure, const std::string& reason) override { events.add(reason); }
    Events events;
};

TEST(XPCChannel, PeersThatStopReadingShareOneBoundedBufferAndWellBehavedPeersKeepTheirOwn)
{
    std::vector<int> peers;
    std::vector<std::shared_ptr<XPCChannel>> channels;
    std::vector<std::shared_ptr<RecordingClient>> clients;
    // The channel gets pair[0]; the test keeps pair[1] unread, so whatever the socket cannot hold
    // piles up in the channel. Closing the kept ends is left to the test.
    auto open = [&] {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0)
            throw std::runtime_error("socketpair");
        peers.push_back(pair[1]);
        clients.push_back(std::make_shared<RecordingClient>());
        channels.push_back(XPCChannel::start(pair[0], clients.back()));
    };
    // Two peers hold most of their own outgoing limit each; the third finds the shared buffer used up.
    const std::vector<uint8_t> large(1 << 20, 7);
    // Three quarters of the outgoing limit, counted in 1 MiB messages: a limit of 16 MiB, for
    // instance, would give 16 * 3 / 4 = 12 sends. That keeps the first two channels under their
    // own limit while they use up the shared buffer.
    const size_t held = XPCChannel::outgoingLimit / large.size() * 3 / 4;
    for (int index = 0; index < 2; ++index) {
        open();
        for (size_t sent = 0; sent < held; ++sent)
            ASSERT_TRUE(channels.back()->send(large));
    }
    open();
    // Ends when send() returns false. The shared total is checked after each accepted message, so
    // a passing overshoot would be noticed too.
    while (channels.back()->send(large))
        EXPECT_LE(XPCChannel::sharedBufferBytes(), XPCChannel::sharedBufferLimit);
    EXPECT_LE(XPCChannel::sharedBufferBytes(), XPCChannel::sharedBufferLimit);
    EXPECT_TRUE(clients[2]->events.waitFor(
        "the connections' buffers would pass " + std::to_string(XPCChannel::sharedBufferLimit) + " bytes beyond each one's own " + std::to_string(XPCChannel::privateBufferSize)));
    // With the shared buffer under pressure, a new channel can still send, since half of its
    // private buffer needs none of the shared one.
    open();
    EXPECT_TRUE(channels.back()->send(std::vector<uint8_t>(XPCChannel::privateBufferSize / 2, 1)));

    for (auto& channel : channels)
        channel->close();
    // The buffers are given back on the channels' own time after close(), so the total is polled
    // until it reaches zero.
    for (auto until = std::chrono::steady_clock::now() + deadline; XPCChannel::sharedBufferBytes() && std::chrono::steady_clock::now() < until;)
        std::this_thread::yield();
    EXPECT_EQ(XPCChannel::sharedBufferBytes(), 0u);
    for (int fd : peers)
        ::close(fd);
}

TEST_F(XPCConnectionTest, ClientsOfAListeningListenerWaitUntilItIsResumed)
{
    auto early = XPCListener::create("test.early");
    // listen() lets clients connect and queue, while the delegate is not asked about them until
    // resume().
    ASSERT_TRUE(early->listen());
    early->setDelegate(server);
    auto connection = connect("test.early");
    connection->remoteObjectProxyWithErrorHandler(recordError()).send("echo:withReply:", { ArchiveObject(Value("early")) },
        [events = eventsPointer](const std::vector<ArchiveObject>& reply) {
            // Checks the shape of the reply before reading it; an unexpected one is logged as
            // "reply ?" and fails the wait below.
            events->add("reply " + (reply.size() == 1 && reply[0].stringValue() ? *reply[0].stringValue() : std::string("?")));
        });
    // The delegate is shared with the fixture's listener, but this test makes no connection there,
    // so the count speaks for test.early alone.
    EXPECT_EQ(server->events->count("accepted"), 0u);
    ASSERT_TRUE(early->resume());
    ASSERT_TRUE(events.waitFor("reply early"));
    EXPECT_EQ(events.count("invalidated") + events.count("interrupted"), 0u);
    connection->invalidate();
    early->invalidate();
}

TEST_F(XPCConnectionTest, TheNameIsHeldFromClaimUntilInvalidation)
{
    auto first = XPCListener::create("test.once");
    // claim() takes the name without serving it, and that alone must keep other listeners out.
    ASSERT_TRUE(first->claim());
    LogCapture capture;
    EXPECT_FALSE(XPCListener::create("test.once")->claim());
    EXPECT_FALSE(XPCListener::create("test.once")->resume());
    // One line from the failed claim() and one from the failed resume(), which has to claim the
    // name itself.
    EXPECT_EQ(capture.count("cannot serve test.once: another listener holds"), 2u);
    first->invalidate();
    auto second = XPCListener::create("test.once");
    EXPECT_TRUE(second->resume());
    second->invalidate();
}

TEST_F(XPCConnectionTest, ALiveListenerKeepsItsNameAndAStaleSocketIsReplaced)
{
    // The fixture's listener is serving this name, so a second one must fail and not take over its
    // socket.
    EXPECT_FALSE(XPCListener::create(serviceName)->resume());
    listener->invalidate();
    // The socket goes with the listener's thread; a listener that died leaves its socket behind.
    auto path = *XPCServiceDirectory::socketPath("test.stale");
    int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address { };
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    // Closing a bound Unix socket does not remove its file, and a later bind() to that path would
    // fail with the address in use. The new listener has to recognise the leftover and replace it.
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
    auto replacement = XPCListener::create("test.stale");
    EXPECT_TRUE(replacement->resume());
    replacement->invalidate();
}

}
} // namespace platform
