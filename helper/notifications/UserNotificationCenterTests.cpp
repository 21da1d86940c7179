/*
 * Runs the notification class against a recorder and a log capture, then checks the request that
 * arrived and the lines written. Posting is asynchronous, so the fixture's tests drain the
 * environment with runUntilIdle before they look at either. The cases cover delivery, an error at
 * authorisation, an error at the add, and a response, which is handled synchronously and needs no
 * draining.
 */
#include "helper/notifications/UserNotificationCenter.h"

#include "framework/model/FakeDevice.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/log/LogCapture.h"
#include "platform/usernotifications/NotificationRecorder.h"

#include <gtest/gtest.h>

namespace ampora {
namespace {

class LowBatteryNotification : public testing::Test {
protected:
    // Builds the object directly instead of through create, so it is not set as its platform
    // centre's delegate.
    std::shared_ptr<UserNotificationCenter> makeCenter()
    {
        return std::make_shared<UserNotificationCenter>(platform::UserNotificationCenter::create("app.ampora.Ampora", "Ampora"));
    }

    platform::TestEnvironment m_environment;
    platform::LogCapture m_log;
    platform::NotificationRecorder m_recorder;
    const std::shared_ptr<FakeDevice> m_keyboard = FakeDevice::create({ .identifier = "kb-1", .deviceName = "Keyboard", .batteryPercentLevel = 7 });
};

TEST_F(LowBatteryNotification, PostsTheTextsAfterAskingForAuthorization)
{
    // The centre is a temporary that loses its outside owner at the end of this statement; the
    // pointer captured in the authorisation callback carries it into runUntilIdle.
    makeCenter()->postLowBatteryNotification(*m_keyboard);
    m_environment.runUntilIdle();

    EXPECT_EQ(m_recorder.authorizationRequests(), std::vector<uint32_t> { 38 });
    auto delivered = m_recorder.delivered();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].bundleIdentifier, "app.ampora.Ampora");
    EXPECT_EQ(delivered[0].request.identifier, "kb-1");
    EXPECT_EQ(delivered[0].request.content.title, "Low Battery on Keyboard");
    EXPECT_EQ(delivered[0].request.content.subtitle, "7% of battery remaining");
    EXPECT_EQ(delivered[0].request.content.sound, platform::NotificationContent::Sound::defaultSound);
    EXPECT_TRUE(m_log.contains("posting low battery notification for device kb-1"));
    EXPECT_TRUE(m_log.contains("succesfully added notification request kb-1"));
    EXPECT_TRUE(m_log.contains("succesfully sent low battery notification for device kb-1"));
}

TEST_F(LowBatteryNotification, AnAuthorizationErrorKeepsTheRequestBack)
{
    m_recorder.setAuthorizationError(platform::Error("Notifications", 1, { { platform::Error::localizedDescriptionKey, "not allowed" } }));
    makeCenter()->postLowBatteryNotification(*m_keyboard);
    m_environment.runUntilIdle();

    EXPECT_TRUE(m_recorder.delivered().empty());
    EXPECT_TRUE(m_log.contains("error requesting notification authorization: not allowed"));
    // One word covers both the added and the sent line. Its spelling has to follow the log texts,
    // or the check would pass whatever happened.
    EXPECT_FALSE(m_log.contains("succesfully"));
}

TEST_F(LowBatteryNotification, AnAddErrorIsLoggedAndNotRetried)
{
    m_recorder.setAddError(platform::Error("Notifications", 2, { { platform::Error::localizedDescriptionKey, "no service" } }));
    makeCenter()->postLowBatteryNotification(*m_keyboard);
    m_environment.runUntilIdle();

    // A count of one shows that addNotificationRequest logs the error and the final completion
    // does not log it again.
    EXPECT_EQ(m_log.count("error adding notification request: no service"), 1u);
    EXPECT_FALSE(m_log.contains("succesfully"));
}

TEST(UserNotificationCenter, AResponseIsLoggedAndCompleted)
{
    platform::LogCapture log;
    auto platformCenter = platform::UserNotificationCenter::create("app.ampora.Ampora", "Ampora");
    // A plain local works here because this handler does not call shared_from_this, unlike
    // posting.
    UserNotificationCenter center(platformCenter);
    bool completed = false;
    center.didReceiveNotificationResponse(*platformCenter, { "kb-1", "default" }, [&] { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_TRUE(log.contains("did receive notification response <response default to kb-1>"));
}

}
}
