/*
 * Runs refused, accepted and repeated starts on one client while capturing the log, then checks
 * both the kept state and the logged text.
 */
#include "platform/reporting/ReportingClient.h"

#include "platform/log/LogCapture.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ReportingClient, StartsOnceWithASecretThatIsNeverLogged)
{
    LogCapture capture;
    // A local client rather than shared(), so the started state does not carry over to other
    // tests.
    ReportingClient client;
    client.start("", { ReportingService::analytics });
    EXPECT_FALSE(client.isStarted());
    EXPECT_TRUE(capture.contains("no application secret"));

    const std::string secret = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
    client.start(secret, { ReportingService::analytics, ReportingService::crashes });
    // Asks for a different list, so the check below shows that the first one is kept.
    client.start(secret, { ReportingService::crashes });
    EXPECT_TRUE(client.isStarted());
    EXPECT_EQ(client.startedServices(), (std::vector { ReportingService::analytics, ReportingService::crashes }));
    EXPECT_TRUE(capture.contains("reporting started with [usage analytics, crash reports]"));
    EXPECT_TRUE(capture.contains("already started"));
    EXPECT_FALSE(capture.contains(secret));
}

}
}
