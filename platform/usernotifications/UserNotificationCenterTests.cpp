#include "platform/usernotifications/UserNotificationCenter.h"

#include "platform/dispatch/TestEnvironment.h"
#include "platform/log/LogCapture.h"
#include "platform/usernotifications/NotificationRecorder.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <signal.h>
#include <systemd/sd-bus.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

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
            answeredOnThisThread = answeredOnThisThread || std::this_thread::get_id() == caller;
        });
    center->add(lowBattery, [&](std::optional<Error> error) {
        EXPECT_FALSE(error);
        added = true;
        answeredOnThisThread = answeredOnThisThread || std::this_thread::get_id() == caller;
    });
    environment.runUntilIdle();
    EXPECT_FALSE(answeredOnThisThread);

    EXPECT_EQ(granted, true);
    EXPECT_TRUE(added);
    EXPECT_EQ(recorder.authorizationRequests(), std::vector<uint32_t> { 38 });
    auto delivered = recorder.delivered();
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
    EXPECT_TRUE(recorder.delivered().empty());
}

TEST(UserNotificationCenter, WithoutASessionBusNotificationsGoToTheLog)
{
    TestEnvironment environment;
    LogCapture capture;
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    auto center = UserNotificationCenter::create("org.example.App", "Example");
    std::optional<Error> addError { Error("unset", 0) };
    center->add(lowBattery, [&](std::optional<Error> error) { addError = error; });
    environment.runUntilIdle();
    unsetenv("DBUS_SESSION_BUS_ADDRESS");

    EXPECT_FALSE(addError);
    EXPECT_TRUE(capture.contains("notification battery from Example: Low Battery: 5% remaining"));
}

// A private session bus (dbus-daemon) with a notification service served on a thread of the test.
class SessionBusWithNotificationService : public testing::Test {
protected:
    struct Notify {
        std::string applicationName;
        uint32_t replacesID;
        std::string summary;
        std::string body;
        std::string soundName;
    };

    void SetUp() override
    {
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        m_daemon = fork();
        ASSERT_GE(m_daemon, 0);
        if (m_daemon == 0) {
            dup2(pipeEnds[1], STDOUT_FILENO);
            freopen("/dev/null", "w", stderr);
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1", nullptr);
            _exit(127);
        }
        close(pipeEnds[1]);
        FILE* output = fdopen(pipeEnds[0], "r");
        char line[512] = {};
        ASSERT_TRUE(fgets(line, sizeof line, output)) << "dbus-daemon did not start";
        fclose(output);
        m_address.assign(line, strcspn(line, "\n"));

        ASSERT_GE(sd_bus_new(&m_service), 0);
        ASSERT_GE(sd_bus_set_address(m_service, m_address.c_str()), 0);
        ASSERT_GE(sd_bus_set_bus_client(m_service, 1), 0);
        ASSERT_GE(sd_bus_start(m_service), 0);
        ASSERT_GE(sd_bus_add_object_vtable(m_service, nullptr, "/org/freedesktop/Notifications", "org.freedesktop.Notifications", vtable, this), 0);
        ASSERT_GE(sd_bus_request_name(m_service, "org.freedesktop.Notifications", 0), 0);
        m_serving = std::thread([this] {
            while (!m_stop) {
                if (sd_bus_process(m_service, nullptr) == 0)
                    sd_bus_wait(m_service, 20'000);
            }
        });
        setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
    }

    void TearDown() override
    {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        stopServing();
        sd_bus_flush_close_unref(m_service);
        if (m_daemon > 0) {
            kill(m_daemon, SIGTERM);
            waitpid(m_daemon, nullptr, 0);
        }
    }

    void stopServing()
    {
        m_stop = true;
        if (m_serving.joinable())
            m_serving.join();
    }

    std::vector<Notify> notifies()
    {
        std::lock_guard lock(m_mutex);
        return m_notifies;
    }

    static int notify(sd_bus_message* message, void* userData, sd_bus_error*)
    {
        auto* self = static_cast<SessionBusWithNotificationService*>(userData);
        const char *applicationName, *icon, *summary, *body;
        uint32_t replacesID;
        Notify call;
        sd_bus_message_read(message, "susss", &applicationName, &replacesID, &icon, &summary, &body);
        sd_bus_message_skip(message, "as");
        sd_bus_message_enter_container(message, 'a', "{sv}");
        while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
            const char* key;
            sd_bus_message_read(message, "s", &key);
            if (std::string_view(key) == "sound-name") {
                const char* name;
                sd_bus_message_read(message, "v", "s", &name);
                call.soundName = name;
            } else {
                sd_bus_message_skip(message, "v");
            }
            sd_bus_message_exit_container(message);
        }
        call.applicationName = applicationName;
        call.replacesID = replacesID;
        call.summary = summary;
        call.body = body;
        std::lock_guard lock(self->m_mutex);
        self->m_notifies.push_back(call);
        return sd_bus_reply_method_return(message, "u", replacesID ? replacesID : ++self->m_lastID);
    }

    static int capabilities(sd_bus_message* message, void*, sd_bus_error*)
    {
        return sd_bus_reply_method_return(message, "as", 1, "body");
    }

    static constexpr sd_bus_vtable vtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", notify, 0),
        SD_BUS_METHOD("GetCapabilities", "", "as", capabilities, 0),
        SD_BUS_VTABLE_END,
    };

    pid_t m_daemon = 0;
    std::string m_address;
    sd_bus* m_service = nullptr;
    std::thread m_serving;
    std::atomic<bool> m_stop { false };
    std::mutex m_mutex;
    std::vector<Notify> m_notifies;
    uint32_t m_lastID = 40;
};

TEST_F(SessionBusWithNotificationService, PostsToTheServiceAndReplacesByIdentifier)
{
    TestEnvironment environment;
    auto center = UserNotificationCenter::create("org.example.App", "Example");
    std::optional<bool> granted;
    center->requestAuthorization(UserNotificationCenter::alert, [&](bool answer, std::optional<Error> error) {
        EXPECT_FALSE(error) << error->description();
        granted = answer;
    });
    int added = 0;
    auto countAdd = [&](std::optional<Error> error) {
        EXPECT_FALSE(error) << error->description();
        ++added;
    };
    center->add(lowBattery, countAdd);
    center->add({ "other", { "Other", "quiet", NotificationContent::Sound::none } }, countAdd);
    center->add({ "battery", { "Low Battery", "4% remaining", NotificationContent::Sound::defaultSound } }, countAdd);
    environment.runUntilIdle();

    EXPECT_EQ(granted, true);
    EXPECT_EQ(added, 3);
    auto calls = notifies();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].applicationName, "Example");
    EXPECT_EQ(calls[0].summary, "Low Battery");
    EXPECT_EQ(calls[0].body, "5% remaining");
    EXPECT_EQ(calls[0].soundName, "message-new-instant");
    EXPECT_EQ(calls[0].replacesID, 0u);
    EXPECT_EQ(calls[1].soundName, "");
    EXPECT_EQ(calls[1].replacesID, 0u);
    EXPECT_EQ(calls[2].body, "4% remaining");
    EXPECT_EQ(calls[2].replacesID, 41u);
}

TEST_F(SessionBusWithNotificationService, AServiceThatIsGoneIsAnError)
{
    TestEnvironment environment;
    stopServing();
    ASSERT_GE(sd_bus_release_name(m_service, "org.freedesktop.Notifications"), 0);
    auto center = UserNotificationCenter::create("org.example.App", "Example");
    std::optional<Error> authorizationError;
    std::optional<Error> addError;
    center->requestAuthorization(UserNotificationCenter::alert, [&](bool, std::optional<Error> error) { authorizationError = error; });
    center->add(lowBattery, [&](std::optional<Error> error) { addError = error; });
    environment.runUntilIdle();
    ASSERT_TRUE(authorizationError);
    ASSERT_TRUE(addError);
    EXPECT_EQ(addError->domain(), "org.freedesktop.DBus.Error.ServiceUnknown");
}

}
}
