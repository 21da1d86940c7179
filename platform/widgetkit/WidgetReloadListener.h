#pragma once

#include "platform/base/Subscription.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A widget host's end of WidgetCenter's reloads: a datagram socket in the user's private runtime
// folder (XPCServiceDirectory::runtimeFolder("widgetkit")), named "<kind>@<process id>", so that
// a reload reaches every running host of a kind and nothing else. Each datagram is the kind
// being reloaded; others are ignored.
//
//     m_listener = WidgetReloadListener::create(kind, [weakHost] { ... reload ... });
//
// `reload` runs on the main run loop. The socket is removed when the listener goes; one left
// behind by a process that ended is removed by the next reload that finds it. Main thread.
class WidgetReloadListener {
public:
    // nullptr, with an error line, when the kind is not a single file name, the folder is unsafe or
    // the socket cannot be made.
    static std::unique_ptr<WidgetReloadListener> create(const std::string& kind, std::function<void()> reload);
    ~WidgetReloadListener();
    WidgetReloadListener(const WidgetReloadListener&) = delete;
    WidgetReloadListener& operator=(const WidgetReloadListener&) = delete;

    const std::string& socketPath() const { return m_path; }

    // The folder of the sockets; nullopt (with the reason) when it is unsafe.
    static std::optional<std::string> folder(std::string* failureReason = nullptr);
    // Whether `fileName` in that folder is the socket of a host of `kind`.
    static bool isSocketOfKind(std::string_view fileName, std::string_view kind);
    // The datagram's largest size: longer kinds cannot be reloaded.
    static constexpr std::size_t maximumKindLength = 200;

private:
    WidgetReloadListener(std::string kind, int fd, std::string path, std::function<void()> reload);
    void readDatagrams();

    std::string m_kind;
    int m_fd;
    std::string m_path;
    std::function<void()> m_reload;
    Subscription m_watch;
};

} // namespace platform
