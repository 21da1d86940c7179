/*
 * Runs a service connection and a client connection over a private bus daemon and checks what
 * passes between them: values, properties, errors, object manager signals, name ownership,
 * deadlines and closing. Answers reach the tests through handlers that fill captured locals, and
 * the tests run the environment's loop until those locals show the expected state, or advance its
 * clock. Subscriptions are kept in named locals, because resetting one ends its handler. The
 * fixture gets its service name before a test body starts, since the calls address the service by
 * that name.
 */
#include "platform/dbus/DBusConnection.h"

#include "platform/dispatch/TestEnvironment.h"
#include "platform/testsupport/PrivateBusDaemon.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

namespace platform {
namespace {

constexpr const char* serviceName = "org.example.Ampora.Test";
constexpr const char* interfaceName = "org.example.Ampora.Test1";

// Two connections to a private bus: a service that exports objects and a client that uses them.
class DBusConnectionTest : public testing::Test {
protected:
    // Requesting the name is asynchronous, so the loop runs until the bus confirms it; a client
    // call sent earlier could find no owner. A fatal failure here makes gtest skip the test body,
    // so the tests can use both connections without checking them.
    void SetUp() override
    {
        m_service = DBusConnection::connect(m_daemon.address());
        m_client = DBusConnection::connect(m_daemon.address());
        ASSERT_TRUE(m_service && m_client);
        bool owned = false;
        m_name = m_service->requestName(serviceName, [&](bool result) { owned = result; });
        ASSERT_TRUE(m_environment.runUntil([&] { return owned; }));
    }

    // Makes a call from the client look synchronous by running the loop until the handler has
    // stored the answer. The local subscription keeps the call alive during the wait. If no answer
    // comes, the expectation fails and an empty reply is returned, so callers check the argument
    // count before indexing. EXPECT is used because gtest's ASSERT macros need a function
    // returning void.
    DBusReply callAndWait(DBusMethodCall call)
    {
        std::optional<DBusReply> reply;
        auto pending = m_client->call(std::move(call), [&](const DBusReply& answer) { reply = answer; });
        EXPECT_TRUE(m_environment.runUntil([&] { return reply.has_value(); }));
        return reply.value_or(DBusReply {});
    }

    // Members are destroyed in reverse order: the name subscription first, then the connections,
    // then the daemon they talk to, and the environment last.
    TestEnvironment m_environment;
    PrivateBusDaemon m_daemon;
    std::shared_ptr<DBusConnection> m_service;
    std::shared_ptr<DBusConnection> m_client;
    Subscription m_name;
};

// Echo returns its arguments untouched, so a test sees exactly what survived the trip in both
// directions; Fail returns a fixed error. The two properties differ in type, a byte and a string.
DBusInterface echoInterface()
{
    return { interfaceName, { { "Level", DBusValue::byte(57) }, { "Name", DBusValue::string("Keyboard") } },
        { { "Echo", [](const DBusValue::Elements& arguments) { return DBusReply { std::nullopt, arguments }; } },
            { "Fail", [](const DBusValue::Elements&) { return DBusReply { DBusError { "org.example.Error.Broken", "it broke" }, {} }; } } } };
}

TEST_F(DBusConnectionTest, ValuesOfEveryTypeComeBackAsTheyWereSent)
{
    auto object = m_service->exportObject("/org/example/echo", { echoInterface() });
    // The numbers sit where a wrong width or sign would show: -32768 is the lowest int16, -(1 <<
    // 40) does not fit in 32 bits, and the uint64 has all its bits set. The byte array holds a 0,
    // which would cut it short if it were handled as C text. The empty array has no element to
    // take a type from, so its signature is given. The last case has the nesting of a
    // GetManagedObjects reply.
    const std::vector<std::pair<const char*, DBusValue>> cases = {
        { "boolean", DBusValue::boolean(true) },
        { "byte", DBusValue::byte(255) },
        { "int16", DBusValue::int16(-32768) },
        { "uint16", DBusValue::uint16(0x03C1) },
        { "int32", DBusValue::int32(-7) },
        { "uint32", DBusValue::uint32(0x002540) },
        { "int64", DBusValue::int64(-(std::int64_t(1) << 40)) },
        { "uint64", DBusValue::uint64(~std::uint64_t(0)) },
        { "double", DBusValue::real(0.75) },
        { "string", DBusValue::string("Ben's \xF0\x9F\x85\x9B") },
        { "object path", DBusValue::objectPath("/org/bluez/hci0/dev_00_1A_7D_DA_71_13") },
        { "signature", DBusValue::signature("a{sv}") },
        { "empty array", DBusValue::array("(ss)", {}) },
        { "bytes", DBusValue::bytes({ 0, 57, 255 }) },
        { "properties", DBusValue::properties({ { "UUIDs", DBusValue::strings({ "a", "b" }) }, { "Paired", DBusValue::boolean(false) } }) },
        { "structure in a variant", DBusValue::variant(DBusValue::structure({ DBusValue::string("x"), DBusValue::uint32(1) })) },
        { "nested dictionaries", DBusValue::array("{oa{sa{sv}}}", { DBusValue::entry(DBusValue::objectPath("/a"), DBusValue::array("{sa{sv}}", { DBusValue::entry(DBusValue::string("I"), DBusValue::properties({})) })) }) },
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        // The extra string after the value shows that reading stopped exactly at the value's end;
        // a container left open or read too far would lose or shift it.
        auto reply = callAndWait({ serviceName, "/org/example/echo", interfaceName, "Echo", { value, DBusValue::string("tail") } });
        ASSERT_FALSE(reply.error) << reply.error->message;
        ASSERT_EQ(reply.arguments.size(), 2u);
        EXPECT_EQ(reply.arguments[0], value);
        // Compared separately so that the type must survive even without contents, as with the
        // empty array of (ss).
        EXPECT_EQ(reply.arguments[0].signature(), value.signature());
    }
}

TEST_F(DBusConnectionTest, ExportedObjectsAnswerPropertiesMethodsAndErrors)
{
    auto object = m_service->exportObject("/org/example/echo", { echoInterface() });

    std::optional<DBusValue> level;
    // A failed Get would leave the level empty, so it shows up as a wait that never succeeds.
    auto get = m_client->getProperty(serviceName, "/org/example/echo", interfaceName, "Level", [&](const auto& value, const auto&) { level = value; });
    ASSERT_TRUE(m_environment.runUntil([&] { return level.has_value(); }));
    EXPECT_EQ(*level, DBusValue::byte(57));

    // GetAll is sent as a plain call, so its single argument is the whole property dictionary.
    auto all = callAndWait({ serviceName, "/org/example/echo", "org.freedesktop.DBus.Properties", "GetAll", { DBusValue::string(interfaceName) } });
    ASSERT_EQ(all.arguments.size(), 1u);
    EXPECT_EQ(all.arguments[0].propertiesValue()->at("Name"), DBusValue::string("Keyboard"));

    // The errors arise in different places: the first is returned by the exported method, the next
    // two come from the service for things it does not have, and the last needs no service at all,
    // as the name has no owner.
    const std::vector<std::tuple<const char*, DBusMethodCall, std::string>> failures = {
        { "the method's own error", { serviceName, "/org/example/echo", interfaceName, "Fail" }, "org.example.Error.Broken" },
        { "unknown method", { serviceName, "/org/example/echo", interfaceName, "Nothing" }, "org.freedesktop.DBus.Error.UnknownMethod" },
        { "unknown property", { serviceName, "/org/example/echo", "org.freedesktop.DBus.Properties", "Get", { DBusValue::string(interfaceName), DBusValue::string("Nope") } }, "org.freedesktop.DBus.Error.UnknownProperty" },
        { "nobody owns the name", { "org.example.Nobody", "/", interfaceName, "Echo" }, "org.freedesktop.DBus.Error.ServiceUnknown" },
    };
    for (const auto& [name, call, error] : failures) {
        SCOPED_TRACE(name);
        auto reply = callAndWait(call);
        ASSERT_TRUE(reply.error);
        EXPECT_EQ(reply.error->name, error);
    }
}

TEST_F(DBusConnectionTest, ObjectManagerAndSignalsFollowExportsAndPropertyChanges)
{
    auto manager = m_service->addObjectManager("/org/example");
    std::vector<DBusSignal> signals;
    auto match = m_client->matchSignal({ .sender = serviceName, .pathNamespace = "/org/example" }, [&](const DBusSignal& signal) { signals.push_back(signal); });
    // A round trip through the service makes sure the bus has the match before anything is emitted.
    callAndWait({ serviceName, "/org/example", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects" });

    // From here the service causes four signals in a fixed order: InterfacesAdded for the export,
    // PropertiesChanged for Level going from 57 to 12, InterfacesAdded for the battery interface
    // and, at the reset below, InterfacesRemoved.
    auto object = m_service->exportObject("/org/example/device", { echoInterface() });
    m_service->setProperties("/org/example/device", interfaceName, { { "Level", DBusValue::byte(12) } });
    m_service->addInterface("/org/example/device", { "org.example.Battery1", { { "Percentage", DBusValue::byte(80) } } });

    std::optional<DBusManagedObjects> managed;
    // Asked after the changes, so the answer must show the current state: Level is 12 and no
    // longer 57, and the later interface is listed beside the first.
    auto get = m_client->getManagedObjects(serviceName, "/org/example", [&](const auto& objects, const auto&) { managed = objects; });
    ASSERT_TRUE(m_environment.runUntil([&] { return managed.has_value(); }));
    ASSERT_EQ(managed->size(), 1u);
    EXPECT_EQ(managed->at("/org/example/device").at(interfaceName).at("Level"), DBusValue::byte(12));
    EXPECT_EQ(managed->at("/org/example/device").at("org.example.Battery1").at("Percentage"), DBusValue::byte(80));

    object.reset();
    ASSERT_TRUE(m_environment.runUntil([&] { return signals.size() == 4; }));
    EXPECT_EQ(signals[0].member, "InterfacesAdded");
    EXPECT_EQ(signals[0].path, "/org/example");
    EXPECT_EQ(signals[1].member, "PropertiesChanged");
    EXPECT_EQ(signals[1].path, "/org/example/device");
    // Argument 0 of PropertiesChanged is the interface's name; argument 1 holds the changed
    // properties with their new values.
    EXPECT_EQ(signals[1].arguments[1].propertiesValue()->at("Level"), DBusValue::byte(12));
    EXPECT_EQ(signals[2].member, "InterfacesAdded");
    EXPECT_EQ(signals[3].member, "InterfacesRemoved");
    // One signal covers the whole object, naming both the echo interface and the battery interface
    // added later.
    EXPECT_EQ(signals[3].arguments[1].stringsValue()->size(), 2u);

    match.reset();
    // The signal and the reply to the next call leave the same connection in this order, so a
    // signal still being delivered would arrive before the reply. Once the reply is in, an
    // unchanged count of 4 proves that the reset match is silent.
    m_service->emitSignal("/org/example", interfaceName, "Late", {});
    callAndWait({ serviceName, "/org/example", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects" });
    EXPECT_EQ(signals.size(), 4u);
}

TEST_F(DBusConnectionTest, NameOwnerIsReportedFirstAndOnEveryChange)
{
    std::vector<std::string> owners;
    auto watch = m_client->watchNameOwner(serviceName, [&](const std::string& owner) { owners.push_back(owner); });
    ASSERT_TRUE(m_environment.runUntil([&] { return owners.size() == 1; }));
    EXPECT_FALSE(owners[0].empty());

    // Gives up the name while the service stays connected, so the change comes from the release
    // alone.
    m_name.reset();
    ASSERT_TRUE(m_environment.runUntil([&] { return owners.size() == 2; }));
    EXPECT_EQ(owners[1], "");

    auto second = DBusConnection::connect(m_daemon.address());
    bool owned = false;
    auto name = second->requestName(serviceName, [&](bool result) { owned = result; });
    // The two conditions are reported to different connections, in no order the test can rely on,
    // so it waits for both.
    ASSERT_TRUE(m_environment.runUntil([&] { return owned && owners.size() == 3; }));
    EXPECT_NE(owners[2], owners[0]);

    // Drops the connection without resetting its name subscription first; the bus must then report
    // the name as free because its owner is gone.
    second.reset();
    ASSERT_TRUE(m_environment.runUntil([&] { return owners.size() == 4; }));
    EXPECT_EQ(owners[3], "");
}

TEST_F(DBusConnectionTest, ACallThatIsNeverAnsweredEndsAtItsTimeoutOnThePlatformClock)
{
    // A peer that owns a name and never reads its messages.
    sd_bus* silent = nullptr;
    // Raw sd-bus is used because a DBusConnection would be served by the run loop and would
    // answer. The name must have an owner, or the call would fail at once with ServiceUnknown
    // instead of waiting.
    ASSERT_GE(sd_bus_new(&silent), 0);
    sd_bus_set_address(silent, m_daemon.address().c_str());
    sd_bus_set_bus_client(silent, true);
    ASSERT_GE(sd_bus_start(silent), 0);
    ASSERT_GE(sd_bus_request_name(silent, "org.example.Silent", 0), 0);

    std::optional<DBusReply> reply;
    auto pending = m_client->call({ "org.example.Silent", "/", interfaceName, "Echo", {}, seconds(5) }, [&](const DBusReply& answer) { reply = answer; });
    // The call's own 5 seconds replace the default of 25. The clock stops at 4.9, just short of
    // the deadline, and the next 0.1 reaches it.
    m_environment.advanceBy(seconds(4.9));
    EXPECT_FALSE(reply);
    m_environment.advanceBy(seconds(0.1));
    ASSERT_TRUE(reply);
    // The silent peer is still connected here, so the error stems from the deadline and not from a
    // lost peer.
    EXPECT_EQ(reply->error->name, "org.freedesktop.DBus.Error.NoReply");
    sd_bus_flush_close_unref(silent);
}

TEST_F(DBusConnectionTest, AClosedBusEndsCallsWithAnErrorAndTheSharedBusIsMadeAgain)
{
    std::shared_ptr<DBusConnection> shared;
    {
        // The variable object lives only in this block, while the connection is kept by the
        // pointer declared outside it.
        ScopedEnvironmentVariable system("DBUS_SYSTEM_BUS_ADDRESS", m_daemon.address());
        shared = DBusConnection::systemBus();
        ASSERT_TRUE(shared);
        EXPECT_EQ(DBusConnection::systemBus(), shared);
    }
    std::vector<std::string> owners;
    auto watch = m_client->watchNameOwner(serviceName, [&](const std::string& owner) { owners.push_back(owner); });
    ASSERT_TRUE(m_environment.runUntil([&] { return owners.size() == 1; }));
    m_daemon.stop();
    ASSERT_TRUE(m_environment.runUntil([&] { return !m_client->isConnected() && !shared->isConnected(); }));
    // Closing adds exactly one report, the empty owner, after the one received at the start.
    EXPECT_EQ(owners, (std::vector<std::string> { owners[0], "" }));

    std::optional<DBusReply> reply;
    // A call made after the close still gets its answer, as an error, so callers need no separate
    // check for a closed bus.
    auto pending = m_client->call({ serviceName, "/", interfaceName, "Echo" }, [&](const DBusReply& answer) { reply = answer; });
    ASSERT_TRUE(m_environment.runUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(reply->error->name, "org.freedesktop.DBus.Error.Disconnected");

    // Nothing listens at this address, so a null result also shows that the closed shared
    // connection is not handed out again.
    ScopedEnvironmentVariable system("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/ampora-test-bus");
    EXPECT_EQ(DBusConnection::systemBus(), nullptr);
}

TEST(DBusConnection, TheSharedBusFollowsItsAddressVariable)
{
    TestEnvironment environment;
    PrivateBusDaemon first;
    PrivateBusDaemon second;
    ScopedEnvironmentVariable address("DBUS_SESSION_BUS_ADDRESS", first.address());
    auto one = DBusConnection::sessionBus();
    ASSERT_TRUE(one);
    EXPECT_EQ(DBusConnection::sessionBus(), one);
    // Declared after the first variable object and so destroyed before it, which undoes the nested
    // changes in the right order.
    ScopedEnvironmentVariable changed("DBUS_SESSION_BUS_ADDRESS", second.address());
    auto two = DBusConnection::sessionBus();
    ASSERT_TRUE(two);
    // The first connection is still held, so the second cannot differ or match merely through
    // reuse of freed memory.
    EXPECT_NE(two, one);
    EXPECT_TRUE(two->isConnected());
}

}
}
