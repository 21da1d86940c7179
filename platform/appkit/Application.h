#pragma once

#include "platform/appkit/ApplicationDelegate.h"
#include "platform/base/Subscription.h"

#include <memory>
#include <mutex>

namespace platform {


// The process's application object: tells its delegate that launching has finished and then serves
// the main run loop (and with it the main queue) for the rest of the process.
//
//     auto application = platform::Application::shared();
//     application->setDelegate(appDelegate);
//     application->run();   // applicationDidFinishLaunching(), then the main run loop
//
// SIGTERM and SIGINT, from the moment run() is called, end the process cleanly on the main thread:
// a log line, then exit status 0. Process-wide objects are not torn down on the way out (worker
// threads may still be using them), as the original platform's termination does.
//
// shared(), setDelegate() and delegate() may be called from any thread; run() only on the main
// thread, once. The delegate is held weakly.
class Application {
public:
    static std::shared_ptr<Application> shared();

    void setDelegate(std::weak_ptr<ApplicationDelegate>);
    std::shared_ptr<ApplicationDelegate> delegate() const;

    // Returns only when something stops the main run loop (RunLoop::main().stop()); termination
    // never returns.
    void run();
    // Ends the process with exit status 0 after logging why. Main thread.
    [[noreturn]] void terminate(int signalNumber);

    Application() = default;

private:
    void watchTerminationSignals();

    mutable std::mutex m_mutex;
    std::weak_ptr<ApplicationDelegate> m_delegate;
    Subscription m_signalWatch;
};

}
