/*
 * Runs the application on the main run loop and keeps the state shared by its windows. Starting up
 * installs signal handlers that pass the signal through a pipe to the main run loop, then queues
 * the launch message to the delegate and serves the loop. Windows report their creation, key
 * status and closing here; that record decides where actions go and when closing a window ends the
 * application. Key equivalents are looked up in the main menu. The delegate is guarded by a mutex,
 * while window and event state belongs to the main thread.
 */
#include "platform/appkit/Application.h"

#include "platform/appkit/ActionTarget.h"
#include "platform/appkit/AppKitLog.h"
#include "platform/appkit/DesktopColorScheme.h"
#include "platform/appkit/Menu.h"
#include "platform/appkit/MenuItem.h"
#include "platform/appkit/Window.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/graphics/Appearance.h"

#include <algorithm>

#include <cctype>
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

// Does only what is allowed in a signal handler: one write() call, with errno put back so that the
// interrupted code does not see it change. The pipe is non-blocking, so a full one cannot hang the
// handler.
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
    // Allocated and never deleted, so the object outlives static destruction and stays usable from
    // threads still running at exit.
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
    // The caller gets a strong reference, so the delegate stays alive while it is called, after
    // the lock is released.
    return m_delegate.lock();
}

void Application::run()
{
    // Comes first so that a signal raised as early as applicationDidFinishLaunching() already ends
    // the process through terminate().
    watchTerminationSignals();
    if (auto scheme = DesktopColorScheme::read())
        Appearance::setDesktopColorScheme(*scheme);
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
    // _Exit() runs no destructors or atexit handlers and need not flush stdio, so buffered output
    // is written out here.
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
    // The reader is in place before the handlers are installed, so a handler never meets an
    // unopened pipe. One byte is enough, since terminate() does not return.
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

const Event* Application::currentEvent() const
{
    PLATFORM_ASSERT_MAIN_THREAD();
    return m_currentEvent;
}

Application::CurrentEventScope::CurrentEventScope(const Event& event)
{
    auto application = shared();
    // Scopes nest: if handling event A delivers event B, B is current until its scope ends and
    // then A is again. Only the pointer is kept, so the event must outlive the scope.
    m_previous = std::exchange(application->m_currentEvent, &event);
}

Application::CurrentEventScope::~CurrentEventScope()
{
    shared()->m_currentEvent = m_previous;
}

ActionTarget* Application::targetForAction(const std::string& selector, ActionTarget* target) const
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (selector.empty())
        return nullptr;
    if (target && target->respondsToSelector(selector))
        return target;
    // The search starts at the key window itself when it has no first responder. The delegate is
    // not considered here; sendAction() turns to it when this returns null.
    if (auto window = keyWindow()) {
        Responder* start = window->firstResponder() ? window->firstResponder() : window.get();
        if (ActionTarget* found = start->targetForAction(selector))
            return found;
    }
    return nullptr;
}

bool Application::sendAction(const std::string& selector, ActionTarget* target, Object* sender)
{
    // Once a target is found its result is final: the delegate is not tried even if
    // performAction() returns false.
    if (ActionTarget* found = targetForAction(selector, target))
        return found->performAction(selector, sender);
    auto delegate = this->delegate();
    auto* delegateTarget = dynamic_cast<ActionTarget*>(delegate.get());
    return delegateTarget && delegateTarget->performAction(selector, sender);
}

std::vector<std::shared_ptr<Window>> Application::windows() const
{
    PLATFORM_ASSERT_MAIN_THREAD();
    std::vector<std::shared_ptr<Window>> windows;
    for (const auto& weakWindow : m_windows) {
        if (auto window = weakWindow.lock(); window && !window->isClosed())
            windows.push_back(std::move(window));
    }
    return windows;
}

std::shared_ptr<Window> Application::keyWindow() const
{
    PLATFORM_ASSERT_MAIN_THREAD();
    for (const auto& weakWindow : m_windows) {
        // m_keyWindow is only compared with windows that are still alive and never dereferenced,
        // so a pointer to a destroyed window gives null.
        if (auto window = weakWindow.lock(); window && window.get() == m_keyWindow)
            return window;
    }
    return nullptr;
}

void Application::windowCreated(const std::shared_ptr<Window>& window)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // Entries of destroyed windows are dropped only here, which keeps the list from growing with
    // every window ever made.
    std::erase_if(m_windows, [](const auto& held) { return held.expired(); });
    m_windows.push_back(window);
}

void Application::windowBecameKey(Window* window)
{
    m_keyWindow = window;
}

void Application::windowClosed(Window* window)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (m_keyWindow == window)
        m_keyWindow = nullptr;
    // Menus, strips and desktop widgets are not the windows a user closes to quit.
    auto isApplicationWindow = [](WindowKind kind) { return kind == WindowKind::titled || kind == WindowKind::modalDialog || kind == WindowKind::panel
        || kind == WindowKind::statusPanel; };
    if (!isApplicationWindow(window->kind()))
        return;
    // The closing window must by now report isClosed() or be invisible, or it would count as one
    // that remains. Hidden windows do not keep the application running.
    auto remaining = windows();
    if (std::any_of(remaining.begin(), remaining.end(), [&](const auto& other) { return other->isVisible() && isApplicationWindow(other->kind()); }))
        return;
    auto delegate = this->delegate();
    if (!delegate || !delegate->applicationShouldTerminateAfterLastWindowClosed())
        return;
    appKitLog().info("terminating after the last window closed");
    quit();
}

void Application::quit()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // The delegate is told while the loop is still being served; run() returns only after the
    // stop.
    if (auto delegate = this->delegate())
        delegate->applicationWillTerminate();
    RunLoop::main().stop();
}

namespace {

bool matchesKeyEquivalent(const MenuItem& item, const Event& event)
{
    constexpr std::uint64_t relevantModifiers = ModifierFlags::shift | ModifierFlags::control | ModifierFlags::option | ModifierFlags::command;
    // The four modifiers must match exactly, other flag bits are ignored: an item with command
    // alone does not answer to command and shift.
    if (item.keyEquivalent().empty() || (event.modifierFlags & relevantModifiers) != (item.keyEquivalentModifierMask() & relevantModifiers))
        return false;
    if (event.specialKey == SpecialKey::backspace)
        return item.keyEquivalent() == "\b";
    if (event.specialKey == SpecialKey::deleteForward)
        return item.keyEquivalent() == "\x7f";
    auto lowercase = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    };
    // Case is ignored because shift is compared above: "Q" matches "q" as long as the modifiers
    // agree. Special keys other than the two above match nothing.
    return event.specialKey == SpecialKey::none && lowercase(event.characters) == lowercase(item.keyEquivalent());
}

// Searches depth first, and the first match wins. An item with a submenu is not matched itself.
// The menu is returned along with the item because the caller has to validate that very menu.
std::pair<std::shared_ptr<Menu>, std::shared_ptr<MenuItem>> itemForKeyEquivalent(const std::shared_ptr<Menu>& menu, const Event& event)
{
    for (const auto& item : menu->items()) {
        if (item->submenu()) {
            if (auto found = itemForKeyEquivalent(item->submenu(), event); found.second)
                return found;
        } else if (!item->isHidden() && matchesKeyEquivalent(*item, event)) {
            return { menu, item };
        }
    }
    return {};
}

}

bool Application::performKeyEquivalent(const Event& event)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (event.type != Event::Type::keyDown || !m_mainMenu)
        return false;
    auto [menu, item] = itemForKeyEquivalent(m_mainMenu, event);
    if (!item)
        return false;
    // Validation can change whether the item is enabled, so it comes before the check.
    menu->update();
    if (item->isEnabled())
        item->performAction();
    return true;
}

}
