/*
 * Runs the notification centre against a recorder, the log and a small notification service on a
 * private D-Bus session bus. The centre answers on its own queue, so the tests that post requests
 * let completions store results in locals, drive the TestEnvironment until that work is done, and
 * only then compare. The recorder, the bus address or the service is put in place before the
 * centre is created, because that is when the backend is chosen. The last three tests share a
 * fixture whose service numbers notifications from 41, and two of them rely on that number.
 */
#include "platform/usernotifications/UserNotificationCenter.h"

#include "platform/dbus/DBusConnection.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/log/LogCapture.h"
#include "platform/testsupport/PrivateSessionBus.h"
#include "platform/usernotifications/NotificationRecorder.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace platform {
namespace {

// The identifier "battery" is the key that the replacement and response tests match on.
const NotificationRequest lowBattery { "battery", { "Low Battery", "5% remaining", NotificationContent::Sound::defaultSound } };

TEST(UserNotificationCenter, NeedsABundleIdentifier)
{
    EXPECT_EQ(UserNotificationCenter::create("", "Example"), nullptr);
    auto center = UserNotificationCenter::create("org.example.App", "");
    ASSERT_NE(center, nullptr);
    EXPECT_EQ(center->applicationName(), "org.example.App");
}

TEST(UserNotificationCenter, RecorderTakesRequestsAndAnswersLater)
{
    // Declared first, so it is destroyed last and outlives the recorder and the centre.
    TestEnvironment environment;
    NotificationRecorder recorder;
    auto center = UserNotificationCenter::create("org.example.App", "Example");

    // Written on the centre's queue, read here only once everything is idle.
    std::optional<bool> granted;
    bool added = false;
    std::atomic<bool> answeredOnThisThread = false;
    const auto caller = std::this_thread::get_id();
    center->requestAuthorization(UserNotificationCenter::sound | UserNotificationCenter::alert | UserNotificationCenter::providesAppNotificationSettings,
        [&](bool answer, std::optional<Error> error) {
            EXPECT_FALSE(error);
            granted = answer;
            // Or-ing keeps a true from the other completion, so one answer on the calling thread
            // is enough to fail the test.
            answeredOnThisThread = answeredOnThisThread || std::this_thread::get_id() == caller;
        });
    center->add(lowBattery, [&](std::optional<Error> error) {
        EXPECT_FALSE(error);
        added = true;
        answeredOnThisThread = answeredOnThisThread || std::this_thread::get_id() == caller;
    });
    environment.runUntilIdle();
    EXPECT_FALSE(answeredOnThisThread);

    // An empty optional is not equal to true, so this also fails when the completion never ran.
    EXPECT_EQ(granted, true);
    EXPECT_TRUE(added);
    // sound (2) + alert (4) + providesAppNotificationSettings (32) = 38: the option bits must
    // arrive unchanged.
    EXPECT_EQ(recorder.authorizationRequests(), std::vector<uint32_t> { 38 });
    auto delivered = recorder.delivered();
    // Asserted rather than expected, because the lines below index the first element.
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].bundleIdentifier, "org.example.App");
    EXPECT_EQ(delivered[0].request.identifier, "battery");
    EXPECT_EQ(delivered[0].request.content.title, "Low Battery");
    EXPECT_EQ(delivered[0].request.content.subtitle, "5% remaining");
}

TEST(UserNotificationCenter, RecorderHandsBackTheTestsErrors)
{
    TestEnvironment environment;
    NotificationRecorder recorder;
    const Error refused("org.example", 7);
    // Both errors are set before any request is made, since the centre's queue may handle a
    // request as soon as it is posted.
    recorder.setAuthorizationError(refused);
    recorder.setAddError(refused);
    auto center = UserNotificationCenter::create("org.example.App", "Example");

    std::optional<Error> authorizationError;
    std::optional<Error> addError;
    center->requestAuthorization(UserNotificationCenter::alert, [&](bool granted, std::optional<Error> error) {
        EXPECT_FALSE(granted);
        authorizationError = error;
    });
    center->add(lowBattery, [&](std::optional<Error> error) { addError = error; });
    environment.runUntilIdle();

    EXPECT_EQ(authorizationError, refused);
    EXPECT_EQ(addError, refused);
    // A refused request must not count as delivered.
    EXPECT_TRUE(recorder.delivered().empty());
}

TEST(UserNotificationCenter, WithoutASessionBusNotificationsGoToTheLog)
{
    TestEnvironment environment;
    LogCapture capture;
    // Must come before create(), which settles the backend. It is unset only once the queue is
    // idle, so work still waiting there sees the same address.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    auto center = UserNotificationCenter::create("org.example.App", "Example");
    // Starts out holding an error, so finding it empty at the end proves that the completion ran
    // and reported success.
    std::optional<Error> addError { Error("unset", 0) };
    center->add(lowBattery, [&](std::optional<Error> error) { addError = error; });
    environment.runUntilIdle();
    unsetenv("DBUS_SESSION_BUS_ADDRESS");

    EXPECT_FALSE(addError);
    EXPECT_TRUE(capture.contains("notification battery from Example: Low Battery: 5% remaining"));
}

// A private session bus with a notification service on a connection of the test's own.
class SessionBusWithNotificationService : public testing::Test {
protected:
    // The arguments of one Notify call that the tests compare. soundName stays empty when the call
    // carries no sound hint.
    struct Notify {
        std::string applicationName;
        uint32_t replacesID;
        std::string summary;
        std::string body;
        std::string soundName;
    };

    void SetUp() override
    {
        m_service = DBusConnection::connect(m_bus.address());
        ASSERT_TRUE(m_service);
        // The object is exported before the name is requested, so a client that finds the name
        // owned also finds the methods behind it.
        m_object = m_service->exportObject("/org/freedesktop/Notifications",
            { { "org.freedesktop.Notifications", {},
                { { "Notify", [this](const DBusValue::Elements& arguments) { return notify(arguments); } },
                    { "GetCapabilities", [](const DBusValue::Elements&) { return DBusReply { std::nullopt, { DBusValue::strings({ "body" }) } }; } } } } });
        bool owned = false;
        m_name = m_service->requestName("org.freedesktop.Notifications", [&](bool result) { owned = result; });
        // The tests start only once the name is owned; a request sent earlier could find no
        // service.
        ASSERT_TRUE(m_environment.runUntil([&] { return owned; }));
    }

    // Answers a Notify call as a desktop would: it stores the arguments and returns the
    // notification's id. Arguments 2 and 5 are not looked at, and at() throws if the call is too
    // short.
    DBusReply notify(const DBusValue::Elements& arguments)
    {
        Notify call { *arguments.at(0).stringValue(), static_cast<uint32_t>(*arguments.at(1).unsignedValue()), *arguments.at(3).stringValue(),
            *arguments.at(4).stringValue(), {} };
        auto hints = arguments.at(6).propertiesValue().value();
        // Hint values arrive wrapped in a variant, hence unwrapped().
        if (auto sound = hints.find("sound-name"); sound != hints.end())
            call.soundName = *sound->second.unwrapped().stringValue();
        m_notifies.push_back(call);
        // A replacement keeps the id it replaces, any other call gets the next one. Posting
        // battery, other, battery yields 41, 42 and 41 again.
        return { std::nullopt, { DBusValue::uint32(call.replacesID ? call.replacesID : ++m_lastID) } };
    }

    // Members are destroyed in reverse order, so both subscriptions go before the connection that
    // issued them, and the bus and the environment outlast all three.
    TestEnvironment m_environment;
    PrivateSessionBus m_bus;
    std::shared_ptr<DBusConnection> m_service;
    Subscription m_object;
    Subscription m_name;
    std::vector<Notify> m_notifies;
    // Incremented before use, so the first id is 41. It must not start so that an id becomes 0,
    // which in replacesID means that nothing is replaced.
    uint32_t m_lastID = 40;
};

TEST_F(SessionBusWithNotificationService, PostsToTheServiceAndReplacesByIdentifier)
{
    auto center = UserNotificationCenter::create("org.example.App", "Example");
    std::optional<bool> granted;
    center->requestAuthorization(UserNotificationCenter::alert, [&](bool answer, std::optional<Error> error) {
        // The streamed text is evaluated only when the check fails, and then the optional holds an
        // error to describe.
        EXPECT_FALSE(error) << error->description();
        granted = answer;
    });
    // Atomic because the centre's queue increments it while runUntil() reads it here.
    std::atomic<int> added = 0;
    auto countAdd = [&](std::optional<Error> error) {
        EXPECT_FALSE(error) << error->description();
        ++added;
    };
    center->add(lowBattery, countAdd);
    // Sits between the two battery requests, so the third call must look up the id by identifier
    // and cannot pass by sending the latest one.
    center->add({ "other", { "Other", "quiet", NotificationContent::Sound::none } }, countAdd);
    center->add({ "battery", { "Low Battery", "4% remaining", NotificationContent::Sound::defaultSound } }, countAdd);
    ASSERT_TRUE(m_environment.runUntil([&] { return added == 3; }));

    EXPECT_EQ(granted, true);
    ASSERT_EQ(m_notifies.size(), 3u);
    EXPECT_EQ(m_notifies[0].applicationName, "Example");
    EXPECT_EQ(m_notifies[0].summary, "Low Battery");
    EXPECT_EQ(m_notifies[0].body, "5% remaining");
    EXPECT_EQ(m_notifies[0].soundName, "message-new-instant");
    EXPECT_EQ(m_notifies[0].replacesID, 0u);
    EXPECT_EQ(m_notifies[1].soundName, "");
    EXPECT_EQ(m_notifies[1].replacesID, 0u);
    EXPECT_EQ(m_notifies[2].body, "4% remaining");
    // 41 was the answer to the first battery request; "other" took 42.
    EXPECT_EQ(m_notifies[2].replacesID, 41u);
}

// Responses are written on the centre's queue and read on the test's thread, so the mutex guards
// the list and responses() hands out a copy.
class RecordingDelegate final : public UserNotificationCenterDelegate {
public:
    void didReceiveNotificationResponse(UserNotificationCenter&, const NotificationResponse& response, std::function<void()> completionHandler) override
    {
        std::lock_guard lock(m_mutex);
        m_responses.push_back(response.description());
        completionHandler();
    }
    std::vector<std::string> responses()
    {
        std::lock_guard lock(m_mutex);
        return m_responses;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_responses;
};

TEST_F(SessionBusWithNotificationService, ActivatingANotificationComesBackAsAResponse)
{
    auto center = UserNotificationCenter::create("org.example.App", "Example");
    // The test holds the only lasting reference: the centre keeps the delegate weakly, and a
    // temporary would be gone before the signal.
    auto delegate = std::make_shared<RecordingDelegate>();
    center->setDelegate(delegate);
    std::atomic<bool> added = false;
    center->add(lowBattery, [&](std::optional<Error>) { added = true; });
    // The id must have come back before a signal names it, or the centre could not tie 41 to
    // "battery".
    ASSERT_TRUE(m_environment.runUntil([&] { return added.load(); }));

    // An id the centre never got is no response.
    m_service->emitSignal("/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked", { DBusValue::uint32(99), DBusValue::string("default") });
    // Sent after the stray id on the same connection, and D-Bus keeps that order, so once this
    // response shows up the stray signal has been passed on too.
    m_service->emitSignal("/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked", { DBusValue::uint32(41), DBusValue::string("default") });
    ASSERT_TRUE(m_environment.runUntil([&] { return !delegate->responses().empty(); }));
    // Gives a surplus response time to arrive, so that the exact comparison below would catch it.
    m_environment.runUntilIdle();
    EXPECT_EQ(delegate->responses(), std::vector<std::string> { "<response default to battery>" });
}

TEST_F(SessionBusWithNotificationService, AServiceThatIsGoneIsAnError)
{
    // Gives up the service name while the bus itself stays up, so the centre reaches the bus but
    // its calls find no receiver.
    m_name.reset();
    m_environment.runUntilIdle();
    auto center = UserNotificationCenter::create("org.example.App", "Example");
    std::optional<Error> authorizationError;
    std::optional<Error> addError;
    std::atomic<int> answered = 0;
    center->requestAuthorization(UserNotificationCenter::alert, [&](bool, std::optional<Error> error) {
        authorizationError = error;
        ++answered;
    });
    center->add(lowBattery, [&](std::optional<Error> error) {
        addError = error;
        ++answered;
    });
    // Each completion stores its error before it increments the atomic counter, so a count of 2
    // means that both errors can be read here.
    ASSERT_TRUE(m_environment.runUntil([&] { return answered == 2; }));
    ASSERT_TRUE(authorizationError);
    ASSERT_TRUE(addError);
    EXPECT_EQ(addError->domain(), "org.freedesktop.DBus.Error.ServiceUnknown");
}

}
}
