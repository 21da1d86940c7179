#pragma once

#include "platform/declarative/HostingView.h"
#include "platform/dispatch/Clock.h"
#include "platform/widgetkit/WidgetConfiguration.h"

#include <memory>
#include <vector>

namespace platform {

class DispatchQueue;
class RunLoopTimer;
class Window;
class WindowSystem;
class WidgetReloadListener;

// Shows a widget on the desktop, inside the extension's own process: one desktop-widget window
// per placed family, each showing its timeline's current entry.
//
//     auto host = WidgetHost::create(AmporaWidget().body(), { WidgetFamily::systemSmall });
//     host->start();
//     Application::shared()->run();
//
// start() orders the windows front with the placeholder entry and asks the configuration for a
// timeline per family, off the main thread (a provider may wait for another process). A timeline
// that comes shows its entry of now (the last one whose date has come, else the first), moves on to
// each later entry at its date, and asks again when its policy says: at `after`'s date, or once the
// last entry's date has come (atEnd); never: only on request. The host asks at most once per
// minimumReloadInterval for a policy (a date in the past does not make it spin); a reload request
// (reloadTimelines(), or WidgetCenter's reload of the kind through the reload socket) asks at
// once, or right after the request in flight. Dates are on the platform clock, so tests move them
// with the mock clock.
//
// Entries are drawn through the declarative views with the desktop's colour scheme and the
// family in the environment, at the window system's scale. Main thread only (checked in debug
// builds); the provider's completions may come from any thread.
class WidgetHost : public std::enable_shared_from_this<WidgetHost> {
public:
    static constexpr double minimumReloadInterval = 5.0;
    // Between the windows and from the screen's edges, in points.
    static constexpr double windowMargin = 16.0;

    static std::shared_ptr<WidgetHost> create(WidgetConfiguration configuration, std::vector<WidgetFamily> families);
    ~WidgetHost();

    void start();
    // Asks for new timelines of every family now.
    void reloadTimelines();

    const WidgetConfiguration& configuration() const { return m_configuration; }
    // The window of a family, or none when the family is not placed.
    std::shared_ptr<Window> window(WidgetFamily family) const;
    // Timeline requests made so far, for every family.
    int timelineRequestCount() const { return m_timelineRequestCount; }

    // What the host and the render mode share, so that both give the same pixels.
    // The environment of a family's entries: the desktop's colour scheme and the family.
    static declarative::Environment environment(WidgetFamily family);
    // A desktop-widget window of the family's size (WidgetFamilies), not yet shown, whose content
    // draws `body` in that environment.
    static std::shared_ptr<Window> makeWindow(WidgetFamily family, declarative::HostingView::Body body, std::shared_ptr<WindowSystem> windowSystem = nullptr);
    // The index of the entry a timeline shows at `now`; 0 for an empty timeline.
    static std::size_t currentEntryIndex(const WidgetTimeline& timeline, TimePoint now);

private:
    struct Instance {
        WidgetFamily family = WidgetFamily::systemSmall;
        std::shared_ptr<Window> window;
        std::shared_ptr<std::function<declarative::View()>> content;
        WidgetTimeline timeline;
        TimePoint received {};
        bool isRequesting = false;
        bool isReloadPending = false;
        std::shared_ptr<RunLoopTimer> timer;
    };

    WidgetHost(WidgetConfiguration configuration, std::vector<WidgetFamily> families);
    Instance* instance(WidgetFamily family);
    void requestTimeline(Instance& instance);
    void receiveTimeline(WidgetFamily family, WidgetTimeline timeline);
    void showCurrentEntry(Instance& instance);
    void scheduleNextChange(Instance& instance);
    TimelineProviderContext context(WidgetFamily family) const;
    void placeWindows();

    WidgetConfiguration m_configuration;
    std::vector<Instance> m_instances;
    std::shared_ptr<DispatchQueue> m_providerQueue;
    std::unique_ptr<WidgetReloadListener> m_reloadListener;
    int m_timelineRequestCount = 0;
};

} // namespace platform
