#pragma once

#include "platform/base/ScopedOverride.h"
#include "platform/base/Subscription.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class DispatchQueue;
class ObserverList;

// The system's workspace notifications. So far one: the system woke from sleep, taken from the
// login manager's PrepareForSleep(false) signal on the system D-Bus when there is a system bus
// (without one the layer logs that once, at debug level, and never reports a wake on its own).
//
//     m_wakeToken = Workspace::shared().addDidWakeObserver(m_queue, [weakThis] { ... });
//
// It also opens URLs: with `xdg-open`, started detached in a session of its own; the system
// battery-settings URL opens the desktop's power settings instead, chosen by XDG_CURRENT_DESKTOP
// (GNOME, KDE, XFCE, LXQt, MATE) among the programs on PATH.
//
//     Workspace::shared().openURL(url, [](const std::optional<std::string>& error) { ... });
//
// Every member may be called from any thread. The bus is watched on a thread of the layer's own,
// started with the first wake observer, so a process that only opens URLs has none.
class Workspace {
public:
    static Workspace& shared();

    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // Runs `observer` on `queue` after every wake, until the returned token is destroyed or reset.
    // A wake that happens before the call is not reported to it.
    [[nodiscard]] Subscription addDidWakeObserver(std::shared_ptr<DispatchQueue> queue, std::function<void()> observer);

    // Reports a wake to every observer, as the system's signal does (tests, simulated worlds).
    void postDidWake();

    // The error's text, or none when the URL was opened.
    using OpenCompletion = std::function<void(const std::optional<std::string>& error)>;
    static constexpr const char* batterySettingsURL = "x-apple.systempreferences:com.apple.preference.battery?battery";

    // Opens `url` (a web page, a mailto: message, the battery-settings URL) and reports how it
    // went; `completion` runs once on the main queue: after `xdg-open` ended (failing when it exits
    // with a status other than 0), or once the settings program started, or at once with the
    // reason when there is nothing to open it with.
    void openURL(const std::string& url, OpenCompletion completion);

    // The program and arguments that open `url` on the desktop `currentDesktop` (the value of
    // XDG_CURRENT_DESKTOP) with the programs on `path`; none when there is none.
    static std::optional<std::vector<std::string>> commandForURL(const std::string& url, const std::string& currentDesktop, const std::string& path);

    // Starts `command` (detached) and calls the completion with its outcome, in place of the real
    // launch: for tests, which record what would be started.
    using Launcher = std::function<void(const std::vector<std::string>& command, OpenCompletion completion)>;
    static OverrideSlot<Launcher>& launcherOverride();

private:
    Workspace();
    void watchSystemBus();

    const std::shared_ptr<ObserverList> m_observers;
    std::once_flag m_watchingSystemBus;
};

}
