/*
 * Opens URLs in other programs and tells observers when the system wakes from sleep. openURL() has
 * commandForURL() pick a program by URL, desktop and PATH, then gives the command to the launcher
 * override or to launch(), which starts a detached process and reports on the main queue. For
 * waking, the first observer starts a thread on the system bus; its signal ends in postDidWake(),
 * which posts to each observer's own queue.
 */
#include "platform/workspace/Workspace.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/ObserverList.h"
#include "platform/log/LogHandle.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <thread>
#include <unistd.h>
#include <variant>

extern char** environ;

namespace platform {

namespace {

const std::string didWakeKey = "didWake";

const LogHandle& workspaceLog()
{
    static const LogHandle& log = LogHandle::named("platform", "Workspace");
    return log;
}

int prepareForSleep(sd_bus_message* message, void* workspace, sd_bus_error*)
{
    // An int and not a bool, because sd-bus stores a "b" value as an int and would write past a
    // smaller variable.
    int goingToSleep = 0;
    if (sd_bus_message_read(message, "b", &goingToSleep) < 0)
        return 0;
    // The signal comes twice, with true before sleep and false after waking; only the second is
    // passed on. This runs on the bus thread.
    if (!goingToSleep)
        static_cast<Workspace*>(workspace)->postDidWake();
    return 0;
}

struct DesktopSettings {
    // In lower case, as it is compared with the lowercased desktop name. The command's first word
    // is looked up on PATH before use.
    const char* desktop;
    std::vector<std::string> command;
};

const std::vector<DesktopSettings>& powerSettingsByDesktop()
{
    static const std::vector<DesktopSettings> settings = {
        { "gnome", { "gnome-control-center", "power" } },
        { "kde", { "systemsettings", "kcm_powerdevilprofilesconfig" } },
        { "xfce", { "xfce4-power-manager-settings" } },
        { "lxqt", { "lxqt-config-powermanagement" } },
        { "mate", { "mate-power-preferences" } },
    };
    return settings;
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::istringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);) {
        // Empty parts are dropped, so "a::b" gives a and b, and an empty PATH element does not
        // stand for the current directory.
        if (!part.empty())
            parts.push_back(part);
    }
    return parts;
}

std::string lowercased(std::string text)
{
    // Taken as unsigned char because std::tolower is undefined for negative values, which bytes
    // above 127 can be as plain char.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::optional<std::string> findOnPath(const std::string& program, const std::string& path)
{
    // The first folder with a match wins, as in a shell. An empty PATH has no folders and finds
    // nothing.
    for (const auto& folder : split(path, ':')) {
        auto candidate = std::filesystem::path(folder) / program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return std::nullopt;
}

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Starts the program in a session of its own, its standard streams on /dev/null; the pid, or the
// error's text.
std::variant<pid_t, std::string> spawnDetached(const std::vector<std::string>& command)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : { STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO })
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    // Closes everything from descriptor 3 up, so the program inherits none of this process's files
    // or sockets.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    // A child inherits the signal mask of the calling thread; with an empty one it can receive
    // signals this thread blocks.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    std::vector<char*> arguments;
    for (const auto& argument : command)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    // The array must end with a null. Its pointers lead into `command`, which outlives the spawn
    // call.
    arguments.push_back(nullptr);
    pid_t pid = 0;
    int result = ::posix_spawn(&pid, command.front().c_str(), &actions, &attributes, arguments.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself instead of setting errno.
    if (result != 0)
        return "cannot start " + command.front() + ": " + std::strerror(result);
    return pid;
}

// xdg-open ends once it handed the URL on, so its status is the answer; a settings program runs
// until the user closes it, so starting it is. Either is reaped on a thread of its own.
void launch(const std::vector<std::string>& command, Workspace::OpenCompletion completion)
{
    // Posts the answer to the main queue whichever thread calls it, so the completion arrives the
    // same way on success and on failure.
    auto finish = [completion = std::move(completion)](std::optional<std::string> error) {
        DispatchQueue::main()->async([completion, error = std::move(error)] { completion(error); });
    };
    auto started = spawnDetached(command);
    if (auto* error = std::get_if<std::string>(&started)) {
        finish(*error);
        return;
    }
    const pid_t pid = std::get<pid_t>(started);
    const bool reportsExit = std::filesystem::path(command.front()).filename() == "xdg-open";
    if (!reportsExit)
        finish(std::nullopt);
    // An ended child stays a zombie until someone waits for it, so this thread waits even when the
    // answer has already gone out. It copies what it needs, as `command` may be gone by then.
    std::thread([pid, reportsExit, finish, program = command.front()] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        if (!reportsExit)
            return;
        // An exit status is reported as it is; a program ended by a signal gets 128 plus the
        // signal's number, as in a shell, so SIGKILL (9) gives 137.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            finish(std::nullopt);
        else
            finish(program + " failed with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)));
    }).detach();
}

}

Workspace::Workspace()
    : m_observers(std::make_shared<ObserverList>())
{
}

Workspace& Workspace::shared()
{
    // Never destroyed: the bus thread may be using it while the process exits.
    static Workspace* workspace = new Workspace;
    return *workspace;
}

Subscription Workspace::addDidWakeObserver(std::shared_ptr<DispatchQueue> queue, std::function<void()> observer)
{
    // The bus is watched from the first observer on. call_once also means that a failed attempt is
    // not repeated for later observers.
    std::call_once(m_watchingSystemBus, [this] { watchSystemBus(); });
    return m_observers->add(didWakeKey, [queue = std::move(queue), observer = std::move(observer)](const std::string&) {
        queue->async(observer);
    });
}

void Workspace::postDidWake()
{
    m_observers->notify(didWakeKey);
}

OverrideSlot<Workspace::Launcher>& Workspace::launcherOverride()
{
    static OverrideSlot<Launcher> slot;
    return slot;
}

std::optional<std::vector<std::string>> Workspace::commandForURL(const std::string& url, const std::string& currentDesktop, const std::string& path)
{
    if (url != batterySettingsURL) {
        auto opener = findOnPath("xdg-open", path);
        if (!opener)
            return std::nullopt;
        return std::vector<std::string> { *opener, url };
    }
    // The variable may name several desktops, most specific first: "ubuntu:GNOME" gives ubuntu,
    // which matches no entry, then gnome, which leads to gnome-control-center with the argument
    // power.
    for (const auto& desktop : split(lowercased(currentDesktop), ':')) {
        for (const auto& settings : powerSettingsByDesktop()) {
            if (desktop != settings.desktop)
                continue;
            auto program = findOnPath(settings.command.front(), path);
            // A desktop whose program is not installed does not end the search; the next name may
            // have one.
            if (!program)
                continue;
            auto command = settings.command;
            command.front() = *program;
            return command;
        }
    }
    return std::nullopt;
}

void Workspace::openURL(const std::string& url, OpenCompletion completion)
{
    auto command = commandForURL(url, environmentValue("XDG_CURRENT_DESKTOP"), environmentValue("PATH"));
    if (!command) {
        const std::string error = url == batterySettingsURL ? "no power settings program for this desktop" : "xdg-open is not installed";
        DispatchQueue::main()->async([completion = std::move(completion), error] { completion(error); });
        return;
    }
    workspaceLog().debug("opening %@ with %@", url, command->front());
    // An override gets the resolved command and takes over the completion, so calling it is then
    // the launcher's job.
    if (auto launcher = launcherOverride().get())
        launcher(*command, std::move(completion));
    else
        launch(*command, std::move(completion));
}

void Workspace::watchSystemBus()
{
    sd_bus* bus = nullptr;
    // sd-bus returns errors as negative errno values, hence the sign change for strerror.
    if (int result = sd_bus_open_system(&bus); result < 0) {
        workspaceLog().debug("No system bus (%s): wake from sleep is not reported", std::strerror(-result));
        return;
    }
    // With no slot asked for, the match belongs to the bus connection and lasts as long as it
    // does.
    int result = sd_bus_match_signal(bus, nullptr, "org.freedesktop.login1", "/org/freedesktop/login1",
        "org.freedesktop.login1.Manager", "PrepareForSleep", prepareForSleep, this);
    if (result < 0) {
        workspaceLog().debug("Cannot watch the login manager's sleep signal (%s)", std::strerror(-result));
        sd_bus_unref(bus);
        return;
    }
    // The connection is handed to this thread, which alone uses and releases it from here on:
    // sd-bus connections are not thread-safe.
    std::thread([bus] {
        int result = 0;
        while (result >= 0) {
            // A positive result means something was handled and more may be queued, so it is
            // called again; 0 means nothing is left, and the thread then waits without a time
            // limit. An error from either call ends the loop.
            result = sd_bus_process(bus, nullptr);
            if (result == 0)
                result = sd_bus_wait(bus, UINT64_MAX);
        }
        workspaceLog().info("The system bus went away (%s): wake from sleep is no longer reported", std::strerror(-result));
        sd_bus_unref(bus);
    }).detach();
}

}

