#pragma once

namespace platform {

// What the application tells its delegate. Called on the main thread.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    // Once, from the main run loop, as soon as Application::run() starts serving it.
    virtual void applicationDidFinishLaunching() = 0;
    // When the last visible window has closed: whether the application should then terminate.
    virtual bool applicationShouldTerminateAfterLastWindowClosed() { return false; }
    // Just before the application terminates after its last window closed.
    virtual void applicationWillTerminate() { }
};

}
