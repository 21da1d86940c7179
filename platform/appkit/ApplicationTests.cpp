/*
 * Drives the shared application through launch, a run without a delegate, and termination by
 * signal. The application is one object for the whole process, so each test sets its own delegate,
 * and a run returns only because a queued task stops the main run loop. Termination ends the
 * process and is therefore checked in a child process.
 */
#include "platform/appkit/Application.h"

#include "platform/dispatch/RunLoop.h"

#include <csignal>
#include <gtest/gtest.h>

namespace platform {
namespace {

class RecordingDelegate : public ApplicationDelegate {
public:
    explicit RecordingDelegate(std::function<void()> onLaunch)
        : m_onLaunch(std::move(onLaunch))
    {
    }
    void applicationDidFinishLaunching() override
    {
        ++launches;
        m_onLaunch();
    }
    int launches = 0;

private:
    std::function<void()> m_onLaunch;
};

TEST(Application, TellsTheDelegateOnceThenServesTheMainRunLoop)
{
    auto application = Application::shared();
    bool taskRan = false;
    auto delegate = std::make_shared<RecordingDelegate>([&] {
        // Queued from within the launch message, so it runs only if the loop goes on being served
        // afterwards.
        RunLoop::main().perform([&] {
            taskRan = true;
            RunLoop::main().stop();
        });
    });
    application->setDelegate(delegate);
    application->run();
    EXPECT_EQ(delegate->launches, 1);
    EXPECT_TRUE(taskRan);
    application->setDelegate({});
}

TEST(Application, RunsWithoutADelegateOrAfterItHasGone)
{
    auto application = Application::shared();
    // The only strong reference is gone at the end of this statement, which leaves the application
    // with an expired delegate.
    application->setDelegate(std::make_shared<RecordingDelegate>([] { }));
    EXPECT_EQ(application->delegate(), nullptr);
    RunLoop::main().perform([] { RunLoop::main().stop(); });
    application->run();
}

class ApplicationTermination : public testing::TestWithParam<int> { };

TEST_P(ApplicationTermination, EndsCleanlyOnTheSignal)
{
    // This style starts the test binary anew for the child instead of continuing in a fork of a
    // process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int signalNumber = GetParam();
    EXPECT_EXIT(
        {
            auto delegate = std::make_shared<RecordingDelegate>([signalNumber] { raise(signalNumber); });
            Application::shared()->setDelegate(delegate);
            Application::shared()->run();
            std::abort();
        },
        testing::ExitedWithCode(0), "terminating on signal");
}

INSTANTIATE_TEST_SUITE_P(Signals, ApplicationTermination, testing::Values(SIGTERM, SIGINT));

}
}
