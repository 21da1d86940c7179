#include "platform/workspace/Workspace.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/ObserverList.h"
#include "platform/log/LogHandle.h"

#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <thread>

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
    int goingToSleep = 0;
    if (sd_bus_message_read(message, "b", &goingToSleep) < 0)
        return 0;
    if (!goingToSleep)
        static_cast<Workspace*>(workspace)->postDidWake();
    return 0;
}

}

Workspace::Workspace()
    : m_observers(std::make_shared<ObserverList>())
{
    watchSystemBus();
}

Workspace& Workspace::shared()
{
    // Never destroyed: the bus thread may be using it while the process exits.
    static Workspace* workspace = new Workspace;
    return *workspace;
}

Subscription Workspace::addDidWakeObserver(std::shared_ptr<DispatchQueue> queue, std::function<void()> observer)
{
    return m_observers->add(didWakeKey, [queue = std::move(queue), observer = std::move(observer)](const std::string&) {
        queue->async(observer);
    });
}

void Workspace::postDidWake()
{
    m_observers->notify(didWakeKey);
}

void Workspace::watchSystemBus()
{
    sd_bus* bus = nullptr;
    if (int result = sd_bus_open_system(&bus); result < 0) {
        workspaceLog().debug("No system bus (%s): wake from sleep is not reported", std::strerror(-result));
        return;
    }
    int result = sd_bus_match_signal(bus, nullptr, "org.freedesktop.login1", "/org/freedesktop/login1",
        "org.freedesktop.login1.Manager", "PrepareForSleep", prepareForSleep, this);
    if (result < 0) {
        workspaceLog().debug("Cannot watch the login manager's sleep signal (%s)", std::strerror(-result));
        sd_bus_unref(bus);
        return;
    }
    std::thread([bus] {
        int result = 0;
        while (result >= 0) {
            result = sd_bus_process(bus, nullptr);
            if (result == 0)
                result = sd_bus_wait(bus, UINT64_MAX);
        }
        workspaceLog().info("The system bus went away (%s): wake from sleep is no longer reported", std::strerror(-result));
        sd_bus_unref(bus);
    }).detach();
}

}

namespace platform {

OverrideSlot<Workspace::URLOpener>& Workspace::openURLOverride()
{
    static OverrideSlot<URLOpener> slot;
    return slot;
}

bool Workspace::openURL(const std::string& url)
{
    if (auto opener = openURLOverride().get())
        return opener(url);
    pid_t child = 0;
    const char* arguments[] = { "xdg-open", url.c_str(), nullptr };
    int error = posix_spawnp(&child, "xdg-open", nullptr, nullptr, const_cast<char**>(arguments), environ);
    if (error) {
        workspaceLog().error("cannot open %@: %@", url, std::string(std::strerror(error)));
        return false;
    }
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
    return true;
}

}
