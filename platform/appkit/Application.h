#pragma once

#include "platform/appkit/ApplicationDelegate.h"
#include "platform/appkit/Event.h"
#include "platform/base/Subscription.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class ActionTarget;
class Menu;
class Object;
class Window;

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
// The application also keeps the user-interface state that belongs to no window: the event being
// handled (currentEvent, for an action that asks which kind of event sent it), the list of windows,
// and action sending along the responder chain. When the last visible window closes (titled
// windows, dialogs and panels count; menus, strips and desktop widgets do not) it asks its
// delegate whether to terminate (applicationShouldTerminateAfterLastWindowClosed); if so it tells
// the delegate (applicationWillTerminate) and stops the main run loop, so that run() returns.
//
// shared(), setDelegate() and delegate() may be called from any thread; run() only on the main
// thread, once; the user-interface members on the main thread only (checked in debug builds). The
// delegate is held weakly.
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

    // The event being handled, from the moment a window starts delivering it until its handling
    // returns; none otherwise.
    const Event* currentEvent() const;
    // Sends `selector` to `target` when it has that action method, else (no target, or one without
    // it) along the responder chain of the key window's first responder, then the key window, then
    // the application delegate when it is an ActionTarget. False when nobody has the method.
    bool sendAction(const std::string& selector, ActionTarget* target, Object* sender);
    // Where sendAction would deliver it, or none.
    ActionTarget* targetForAction(const std::string& selector, ActionTarget* target) const;

    // The application's menu, whose items' key equivalents (MenuItem::keyEquivalent with its
    // modifier mask; "\b" stands for Backspace, "\x7f" for Delete forward) are tried before a key
    // goes to the key window's first responder.
    std::shared_ptr<Menu> mainMenu() const { return m_mainMenu; }
    void setMainMenu(std::shared_ptr<Menu> menu) { m_mainMenu = std::move(menu); }
    // Finds the item of the main menu or its submenus whose key equivalent matches a key down,
    // validates its menu (Menu::update) and, when the item is enabled, sends its action. True when
    // an item matched, enabled or not (the key is then used up).
    bool performKeyEquivalent(const Event& event);
    // Tells the delegate (applicationWillTerminate) and stops the main run loop, so that run()
    // returns: the Quit command, and what closing the last window does when the delegate agrees.
    void quit();

    // The windows that are not closed, in the order they were made.
    std::vector<std::shared_ptr<Window>> windows() const;
    std::shared_ptr<Window> keyWindow() const;

    // For Window: bookkeeping of windows and the current event.
    void windowCreated(const std::shared_ptr<Window>& window);
    void windowBecameKey(Window* window);
    void windowClosed(Window* window);
    class CurrentEventScope {
    public:
        explicit CurrentEventScope(const Event& event);
        ~CurrentEventScope();
        CurrentEventScope(const CurrentEventScope&) = delete;
        CurrentEventScope& operator=(const CurrentEventScope&) = delete;

    private:
        const Event* m_previous;
    };

    Application() = default;

private:
    void watchTerminationSignals();

    mutable std::mutex m_mutex;
    std::weak_ptr<ApplicationDelegate> m_delegate;
    Subscription m_signalWatch;
    // Main thread only.
    const Event* m_currentEvent = nullptr;
    std::vector<std::weak_ptr<Window>> m_windows;
    std::shared_ptr<Menu> m_mainMenu;
    Window* m_keyWindow = nullptr;
};

}
