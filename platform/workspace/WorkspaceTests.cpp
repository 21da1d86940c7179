#include "platform/workspace/Workspace.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/TestEnvironment.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Workspace, DidWakeReachesEachObserverOnItsQueueUntilItsTokenGoes)
{
    TestEnvironment environment;
    auto queue = DispatchQueue::create("wake");
    int onQueue = 0;
    int onMain = 0;
    auto queueToken = Workspace::shared().addDidWakeObserver(queue, [&] { onQueue += queue->isCurrent(); });
    auto mainToken = Workspace::shared().addDidWakeObserver(DispatchQueue::main(), [&] { onMain += RunLoop::isMainThread(); });

    Workspace::shared().postDidWake();
    environment.runUntilIdle();
    EXPECT_EQ(onQueue, 1);
    EXPECT_EQ(onMain, 1);

    queueToken.reset();
    Workspace::shared().postDidWake();
    environment.runUntilIdle();
    EXPECT_EQ(onQueue, 1);
    EXPECT_EQ(onMain, 2);
}

}
}
