/*
 * Checks at which moments the handler runs for given signal times. The fixture creates a pacer
 * with an interval of 0.5 seconds and records each call relative to the start. The source is left
 * suspended, so a test has to resume it before signals count, and time passes only when a test
 * advances the environment's clock.
 */
#include "framework/observer/Pacer.h"

#include "platform/dispatch/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

namespace ampora {
namespace {

using platform::seconds;

// Records the moments, in seconds since the start of the test, at which the handler ran.
class Pacer : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_start = environment.now();
        // The fixture has the same name as the class under test, hence the qualified name.
        pacer = ampora::Pacer::create(0.5, [this] { record(); });
    }

    void record()
    {
        std::lock_guard lock(m_lock);
        m_calls.push_back(std::chrono::duration<double>(platform::Clock::now() - m_start).count());
        // Runs with the lock held, so a hook must not call `calls()`, which takes the same
        // non-recursive mutex.
        if (onCall)
            onCall();
    }

    std::vector<double> calls()
    {
        std::lock_guard lock(m_lock);
        return m_calls;
    }

    void advanceTo(double time)
    {
        environment.advanceBy(m_start + seconds(time) - environment.now());
    }

    void signal()
    {
        pacer->source()->merge(1);
        // Has the signal handled at the present time; otherwise the period could open later than
        // the test means it to.
        environment.runUntilIdle();
    }

    platform::TestEnvironment environment;
    std::shared_ptr<ampora::Pacer> pacer;
    std::function<void()> onCall;

private:
    platform::TimePoint m_start;
    std::mutex m_lock;
    std::vector<double> m_calls;
};

void expectTimes(const std::vector<double>& actual, const std::vector<double>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    // Times are differences of doubles, such as 10.5 - 10, so they are compared with a tolerance.
    // The ASSERT above keeps the index within both lists.
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6) << "call " << i;
}

TEST_F(Pacer, BurstsBecomeOneCallAtTheEndOfTheirWindow)
{
    struct Case {
        const char* name;
        std::vector<double> signals;
        std::vector<double> expectedCalls;
    };
    // Times count from the start of the case. In the third case the period ends at 0.5, so the
    // signal at 0.6 opens another that ends at 1.1.
    const Case cases[] = {
        { "one signal", { 0 }, { 0.5 } },
        { "signals within the window", { 0, 0.1, 0.4 }, { 0.5 } },
        { "a signal after the window", { 0, 0.6 }, { 0.5, 1.1 } },
        { "a signal right at the end", { 0, 0.5 }, { 0.5, 1.0 } },
    };
    pacer->source()->resume();
    double offset = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The cases share one pacer and one record, so only the calls after this index belong to
        // the present case.
        size_t before = calls().size();
        for (double time : testCase.signals) {
            advanceTo(offset + time);
            signal();
        }
        // Long enough for each period of the case to end, so the next case starts with an idle
        // pacer.
        advanceTo(offset + 5);
        auto all = calls();
        std::vector<double> made(all.begin() + before, all.end());
        for (double& time : made)
            time -= offset;
        expectTimes(made, testCase.expectedCalls);
        offset += 10;
    }
}

TEST_F(Pacer, NothingBeforeTheInterval)
{
    pacer->source()->resume();
    signal();
    advanceTo(0.499);
    EXPECT_TRUE(calls().empty());
    advanceTo(0.5);
    EXPECT_EQ(calls().size(), 1u);
}

TEST_F(Pacer, SignalFromTheHandlerStartsOneMorePeriod)
{
    pacer->source()->resume();
    bool signalled = false;
    onCall = [&] {
        // Signals from the first call only, or the periods would go on without end.
        if (!std::exchange(signalled, true))
            pacer->source()->merge(1);
    };
    signal();
    advanceTo(3);
    expectTimes(calls(), { 0.5, 1.0 });
}

TEST_F(Pacer, SignalsBeforeResumptionStartOnePeriodAtResumption)
{
    signal();
    advanceTo(0.2);
    signal();
    advanceTo(1);
    EXPECT_TRUE(calls().empty());
    pacer->source()->resume();
    environment.runUntilIdle();
    advanceTo(3);
    // The signals at 0 and 0.2 wait in the suspended source and arrive as one event at 1, so the
    // period runs from there to 1.5.
    expectTimes(calls(), { 1.5 });
}

TEST_F(Pacer, CancelEndsTheRunningPeriodOnly)
{
    pacer->source()->resume();
    // Cancelling an idle pacer must do nothing, and must not stop the signal that follows from
    // opening a period.
    pacer->pacingQueue()->sync([&] { pacer->cancel(); });
    signal();
    advanceTo(0.3);
    // At 0.3 the period is open and would end at 0.5; no call may be seen by 2.
    pacer->pacingQueue()->sync([&] { pacer->cancel(); });
    advanceTo(2);
    EXPECT_TRUE(calls().empty());
    signal();
    advanceTo(4);
    // The signal at 2 opens a normal period, so cancelling has not disabled the pacer.
    expectTimes(calls(), { 2.5 });
}

TEST_F(Pacer, EveryPacerHasItsOwnQueueLabelledAfterTheApplication)
{
    EXPECT_EQ(pacer->pacingQueue()->label(), "app.ampora.Ampora.pacing-queue");
    EXPECT_NE(pacer->pacingQueue(), ampora::Pacer::create(1, [] { })->pacingQueue());
}

}
}
