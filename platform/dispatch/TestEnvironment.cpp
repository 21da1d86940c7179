/*
 * Drives the process on mock time from the constructing thread. runUntilIdle() alternates between
 * main-loop work, waiting for pending work and firing one due timer, and advanceBy() repeats that
 * at each deadline up to its target. The destructor runs until idle while the mock clock is still
 * installed, then restores the real one.
 */
#include "platform/dispatch/TestEnvironment.h"

#include "platform/dispatch/PendingWork.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/TimerService.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

constexpr TimePoint mockStart = TimePoint(std::chrono::hours(1000));

}

TestEnvironment::TestEnvironment()
{
    if (TimerService::shared().isMockClockInstalled()) {
        std::fprintf(stderr, "TestEnvironment: another TestEnvironment exists; only one may exist at a time\n");
        std::abort();
    }
    RunLoop::setMainThread(true);
    TimerService::shared().installMockClock(mockStart);
}

TestEnvironment::~TestEnvironment()
{
    runUntilIdle();
    TimerService::shared().uninstallMockClock();
    RunLoop::setMainThread(false);
}

TimePoint TestEnvironment::now() const
{
    return Clock::now();
}

void TestEnvironment::advanceBy(Duration d)
{
    const TimePoint target = now() + d;
    runUntilIdle();
    // With a 0.4 s repeating timer, a first step of 0.9 s fires at 0.4 s and 0.8 s here; the call
    // after the loop covers the last 0.1 s.
    while (TimerService::shared().fireNextDue(target))
        runUntilIdle();
    TimerService::shared().advanceMockTime(target);
    runUntilIdle();
}

void TestEnvironment::suspendFor(Duration d)
{
    TimerService::shared().addMockSuspendedTime(d);
}

void TestEnvironment::runUntilIdle()
{
    // Due timers fire one at a time, each once everything is idle, so that the order of the work
    // they cause does not depend on thread timing.
    RunLoop& mainLoop = RunLoop::main();
    for (;;) {
        mainLoop.runReadyWork();
        if (!PendingWork::shared().waitUntilIdleOr([&] { return mainLoop.hasReadyTasks(); }))
            continue;
        // The limit is the current time, so firing here does not move the clock.
        if (!TimerService::shared().fireNextDue(now()))
            return;
    }
}

bool TestEnvironment::runUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        runUntilIdle();
        // Checked before the time left, so even a zero timeout runs until idle and tests the
        // condition once.
        if (condition())
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // Waits at most 100 ms at a time, so a condition changed by something other than a watched
        // descriptor is still noticed.
        RunLoop::main().dispatchEvents(static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 100)));
    }
}

}
