/*
 * Checks the 20-second alive check against a scripted device service, with time moved forward by
 * the test environment. Each case installs an answer function, starts a check, advances the time
 * and looks at the alerts recorded by the modal override. One test covers completions that count
 * as answers, the other covers silence and a missing connection.
 */
#include "app/HelperAppAliveStatusChecker.h"

#include "framework/xpc/RemoteDeviceObserver.h"
#include "platform/appkit/Alert.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/xpc/XPCError.h"

#include <gtest/gtest.h>
#include <thread>

namespace ampora {
namespace {

using platform::seconds;

// A device service that answers as told: at once, from another thread, later, or never.
class ScriptedService : public DeviceObserverRemote {
public:
    // Must be set before check(), since devices() calls it without testing it, and calling an
    // empty std::function throws.
    std::function<void(DevicesCompletionHandler)> answer;
    void devices(DevicesCompletionHandler completion) override { answer(std::move(completion)); }
    void checkForUpdates() override { }
};

class HelperAppAliveStatusCheckerTests : public testing::Test {
protected:
    // The checker is a temporary that is destroyed as soon as the call returns, so every test also
    // shows that a pending check works without it.
    void check() { HelperAppAliveStatusChecker(service, 20.0).checkHelperAlive(); }

    platform::TestEnvironment environment;
    std::shared_ptr<ScriptedService> service = std::make_shared<ScriptedService>();
    std::vector<std::pair<std::string, std::string>> alerts;
    // Replaces the modal run, so an alert is recorded and answered with the first button without
    // waiting for a user. It is declared after alerts, which its handler writes to, and is
    // therefore destroyed before it.
    platform::ScopedOverride<platform::Alert::ModalHandler> m_alerts { platform::Alert::runModalOverride(), [this](platform::Alert& alert) {
        alerts.push_back({ alert.messageText(), alert.informativeText() });
        return platform::Alert::firstButtonReturn;
    } };
};

TEST_F(HelperAppAliveStatusCheckerTests, AnAnswerWithinTheWaitShowsNoAlert)
{
    struct Case {
        const char* name;
        std::function<void(DeviceObserverRemote::DevicesCompletionHandler)> answer;
    };
    // The thread is joined before devices() returns, so the completion has run off the main thread
    // by then. The XPC error shows that a failure other than a missing connection counts as an
    // answer. The last case answers at 19 s, one second before the timer.
    const Case cases[] = {
        { "an empty list from another thread",
            [](auto completion) { std::thread([completion] { completion(ConcreteDeviceList {}, std::nullopt); }).join(); } },
        { "an XPC error at once", [](auto completion) { completion(std::nullopt, platform::XPCError::make(platform::XPCError::invalid, "gone")); } },
        { "a list after 19 s", [](auto completion) { platform::DispatchQueue::main()->asyncAfter(seconds(19), [completion] { completion(ConcreteDeviceList {}, std::nullopt); }); } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        service->answer = test.answer;
        check();
        environment.advanceBy(seconds(60));
        EXPECT_TRUE(alerts.empty());
    }
}

TEST_F(HelperAppAliveStatusCheckerTests, NoAnswerOrNoConnectionShowsOneAlertAfterTwentySeconds)
{
    // start() is not called on this observer, so its devices() gives nothing that the checker
    // accepts as an answer.
    auto withoutConnection = RemoteDeviceObserver::create(true, nullptr);
    const std::function<void(DeviceObserverRemote::DevicesCompletionHandler)> answers[] = {
        [](auto) { },
        [withoutConnection](auto completion) { withoutConnection->devices(completion); },
    };
    for (const auto& answer : answers) {
        alerts.clear();
        service->answer = answer;
        check();
        // The two steps bracket the deadline: nothing at 19.9 s, one alert at 20.1 s. The further
        // 60 s show that the check does not repeat.
        environment.advanceBy(seconds(19.9));
        EXPECT_TRUE(alerts.empty());
        environment.advanceBy(seconds(0.2));
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].first, "Warning: cannot communicate with helper app.");
        EXPECT_EQ(alerts[0].second, "Please make sure that the Ampora app is in the Applications folder.");
        environment.advanceBy(seconds(60));
        EXPECT_EQ(alerts.size(), 1u);
    }
}

}
}
