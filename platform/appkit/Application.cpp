#include "platform/appkit/Application.h"

#include "platform/appkit/AppKitLog.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/ThreadChecks.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// Written by the signal handler, read on the main run loop. A handler may run on any thread, so
// the pipe (not a signal mask, which every worker thread would need) carries the signal over.
int s_signalPipe[2] = { -1, -1 };

void writeSignalNumber(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] auto written = write(s_signalPipe[1], &byte, 1);
    errno = savedErrno;
}

}

std::shared_ptr<Application> Application::shared()
{
    static auto* application = new std::shared_ptr<Application>(std::make_shared<Application>());
    return *application;
}

void Application::setDelegate(std::weak_ptr<ApplicationDelegate> delegate)
{
    std::lock_guard lock(m_mutex);
    m_delegate = std::move(delegate);
}

std::shared_ptr<ApplicationDelegate> Application::delegate() const
{
    std::lock_guard lock(m_mutex);
    return m_delegate.lock();
}

void Application::run()
{
    watchTerminationSignals();
    RunLoop::main().perform([this] {
        if (auto delegate = this->delegate())
            delegate->applicationDidFinishLaunching();
    });
    RunLoop::main().run();
}

void Application::terminate(int signalNumber)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    appKitLog().info("terminating on signal %d (%s)", signalNumber, strsignal(signalNumber));
    std::fflush(nullptr);
    std::_Exit(EXIT_SUCCESS);
}

void Application::watchTerminationSignals()
{
    if (m_signalWatch)
        return;
    if (pipe2(s_signalPipe, O_CLOEXEC | O_NONBLOCK) < 0) {
        appKitLog().error("cannot watch termination signals: %s", strerror(errno));
        return;
    }
    m_signalWatch = RunLoop::main().addFileDescriptor(s_signalPipe[0], [this] {
        unsigned char byte = 0;
        if (read(s_signalPipe[0], &byte, 1) == 1)
            terminate(byte);
    });
    struct sigaction action {};
    action.sa_handler = writeSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}
