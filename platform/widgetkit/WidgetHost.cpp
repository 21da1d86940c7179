/*
 * Hosts one widget configuration in a desktop window per family and keeps each window on the right
 * timeline entry. A request runs on the provider queue, its answer hops back to the main queue,
 * and the entry shown then sets one timer for the next entry or the next request. Window and
 * timeline state belongs to the main thread; work that leaves it carries a weak host pointer and
 * the family, and finds the instance again on return. start() must follow create(), as it shows
 * the windows and sends the first requests.
 */
#include "platform/widgetkit/WidgetHost.h"

#include "platform/appkit/Window.h"
#include "platform/appkit/WindowSystem.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoopTimer.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/graphics/Appearance.h"
#include "platform/graphics/Color.h"
#include "platform/widgetkit/WidgetReloadListener.h"

#include <algorithm>

namespace platform {

std::shared_ptr<WidgetHost> WidgetHost::create(WidgetConfiguration configuration, std::vector<WidgetFamily> families)
{
    return std::shared_ptr<WidgetHost>(new WidgetHost(std::move(configuration), std::move(families)));
}

WidgetHost::WidgetHost(WidgetConfiguration configuration, std::vector<WidgetFamily> families)
    : m_configuration(std::move(configuration))
    , m_providerQueue(DispatchQueue::create(m_configuration.kind + ".widget-provider-queue"))
{
    PLATFORM_ASSERT_MAIN_THREAD();
    for (auto family : families) {
        // A repeated family is skipped, so the family alone identifies an instance: small, small,
        // large makes two windows.
        if (instance(family))
            continue;
        // The view's body calls through this shared function, so assigning a new one changes what
        // the window draws without rebuilding the view. It begins as an empty view.
        auto content = std::make_shared<std::function<declarative::View()>>([] { return declarative::View(); });
        Instance added;
        added.family = family;
        added.window = makeWindow(family, [content] { return (*content)(); });
        added.content = content;
        m_instances.push_back(std::move(added));
    }
    placeWindows();
}

// Requests still under way need no cancelling: they hold the host weakly and find it gone.
WidgetHost::~WidgetHost()
{
    for (auto& instance : m_instances) {
        if (instance.timer)
            instance.timer->invalidate();
        instance.window->close();
    }
}

declarative::Environment WidgetHost::environment(WidgetFamily family)
{
    declarative::Environment environment;
    environment.colorScheme = Appearance::colorScheme();
    environment.widgetFamily = family;
    return environment;
}

std::shared_ptr<Window> WidgetHost::makeWindow(WidgetFamily family, declarative::HostingView::Body body, std::shared_ptr<WindowSystem> windowSystem)
{
    Size size = WidgetFamilies::size(family);
    auto window = Window::create(WindowKind::desktopWidget, { 0, 0, size.width, size.height }, std::move(windowSystem));
    window->setTitle(std::string(WidgetFamilies::name(family)));
    window->setBackgroundColor(Color::black(0));
    auto view = declarative::HostingView::create(std::move(body));
    view->setEnvironment(environment(family));
    view->setFrameSize(size);
    window->setContentView(view);
    return window;
}

// Picks the last entry already due. For dates 10, 20 and 30, a time of 25 gives index 1, and a
// time of 5 gives 0, so the first entry is shown early. An empty timeline also gives 0, so callers
// must check for that before indexing.
std::size_t WidgetHost::currentEntryIndex(const WidgetTimeline& timeline, TimePoint now)
{
    std::size_t current = 0;
    for (std::size_t index = 0; index < timeline.entries.size(); ++index) {
        if (timeline.entries[index].date <= now)
            current = index;
    }
    return current;
}

// Stacked down the right edge of the primary screen, in the order placed.
void WidgetHost::placeWindows()
{
    if (m_instances.empty())
        return;
    Rect screen = m_instances.front().window->windowSystem().primaryScreenFrame();
    double top = screen.maxY() - windowMargin;
    for (auto& instance : m_instances) {
        Size size = WidgetFamilies::size(instance.family);
        // A frame starts at its lower edge, so the height comes off first. Small then medium land
        // at maxY - margin - 170 and maxY - 2 * margin - 340.
        top -= size.height;
        instance.window->setFrame({ screen.maxX() - windowMargin - size.width, top, size.width, size.height });
        top -= windowMargin;
    }
}

std::shared_ptr<Window> WidgetHost::window(WidgetFamily family) const
{
    auto found = std::find_if(m_instances.begin(), m_instances.end(), [&](const Instance& instance) { return instance.family == family; });
    return found == m_instances.end() ? nullptr : found->window;
}

// The pointer leads into m_instances, which stays valid because only the constructor adds
// elements.
WidgetHost::Instance* WidgetHost::instance(WidgetFamily family)
{
    auto found = std::find_if(m_instances.begin(), m_instances.end(), [&](const Instance& instance) { return instance.family == family; });
    return found == m_instances.end() ? nullptr : &*found;
}

TimelineProviderContext WidgetHost::context(WidgetFamily family) const
{
    return { family, WidgetFamilies::size(family), false };
}

void WidgetHost::start()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // Works only once a shared_ptr owns the host, which is not yet so in the constructor. The
    // listener, kept by the host, gets a weak pointer so that the two do not keep each other
    // alive.
    std::weak_ptr<WidgetHost> weakHost = weak_from_this();
    m_reloadListener = WidgetReloadListener::create(m_configuration.kind, [weakHost] {
        if (auto host = weakHost.lock())
            host->reloadTimelines();
    });
    // The placeholder fills each window until its first timeline arrives.
    for (auto& instance : m_instances) {
        *instance.content = m_configuration.placeholder(context(instance.family)).view;
        instance.window->orderFront();
        requestTimeline(instance);
    }
}

void WidgetHost::reloadTimelines()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    for (auto& instance : m_instances)
        requestTimeline(instance);
}

void WidgetHost::requestTimeline(Instance& instance)
{
    // One request per instance is under way at a time. Reloads that come in meanwhile collapse
    // into a single follow-up: three of them cause one more request.
    if (instance.isRequesting) {
        instance.isReloadPending = true;
        return;
    }
    instance.isRequesting = true;
    ++m_timelineRequestCount;
    std::weak_ptr<WidgetHost> weakHost = weak_from_this();
    // Copies for the provider queue, so the work there never touches the host or the instance,
    // either of which may be gone by then.
    auto timeline = m_configuration.timeline;
    auto family = instance.family;
    auto requestContext = context(family);
    m_providerQueue->async([weakHost, timeline, family, requestContext] {
        timeline(requestContext, [weakHost, family](WidgetTimeline answer) {
            // The provider may complete on any thread, while instances are used on the main one.
            DispatchQueue::main()->async([weakHost, family, answer = std::move(answer)]() mutable {
                if (auto host = weakHost.lock())
                    host->receiveTimeline(family, std::move(answer));
            });
        });
    });
}

void WidgetHost::receiveTimeline(WidgetFamily family, WidgetTimeline timeline)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    Instance* receiver = instance(family);
    if (!receiver)
        return;
    // Cleared before the follow-up below, which would otherwise only mark itself pending again.
    receiver->isRequesting = false;
    receiver->timeline = std::move(timeline);
    // Set before showing the entry, because scheduling measures the minimum reload interval from
    // it.
    receiver->received = Clock::now();
    showCurrentEntry(*receiver);
    if (std::exchange(receiver->isReloadPending, false))
        requestTimeline(*receiver);
}

void WidgetHost::showCurrentEntry(Instance& instance)
{
    // An empty timeline leaves the previous content on screen, yet its reload is still scheduled.
    if (!instance.timeline.entries.empty()) {
        *instance.content = instance.timeline.entries[currentEntryIndex(instance.timeline, Clock::now())].view;
        instance.window->contentView()->setNeedsDisplay();
    }
    scheduleNextChange(instance);
}

// The next moment the window changes: the next entry's date, or the policy's reload.
void WidgetHost::scheduleNextChange(Instance& instance)
{
    // An instance has at most one timer, so the old one is stopped before a new moment is worked
    // out.
    if (instance.timer)
        instance.timer->invalidate();
    instance.timer = nullptr;
    const TimePoint now = Clock::now();
    const auto& entries = instance.timeline.entries;
    std::optional<TimePoint> nextEntry;
    // Stops at the first future date, which is the nearest only because entries come in date
    // order.
    for (const auto& entry : entries) {
        if (entry.date > now) {
            nextEntry = entry.date;
            break;
        }
    }
    std::optional<TimePoint> reload;
    const auto& policy = instance.timeline.policy;
    if (policy.kind == TimelineReloadPolicy::Kind::after)
        reload = policy.date;
    else if (policy.kind == TimelineReloadPolicy::Kind::atEnd)
        reload = entries.empty() ? now : entries.back().date;
    // Without this floor, a timeline whose only entry is dated now and whose policy is atEnd would
    // be requested again at once, over and over.
    if (reload)
        reload = std::max(*reload, instance.received + seconds(minimumReloadInterval));

    // The earlier moment wins, and a tie goes to the reload. With an entry at 30 and a reload at
    // 60, the entry is shown first and scheduling then runs again for the reload.
    bool reloads = reload && (!nextEntry || *reload <= *nextEntry);
    std::optional<TimePoint> at = reloads ? reload : nextEntry;
    // Nothing lies ahead, as with a never policy after its last entry: the window stays as it is
    // until reloadTimelines() is called.
    if (!at)
        return;
    std::weak_ptr<WidgetHost> weakHost = weak_from_this();
    auto family = instance.family;
    // The chosen moment may already have passed, so the delay is held at zero or more.
    instance.timer = RunLoopTimer::scheduledTimer(std::max(Duration::zero(), *at - now), false, [weakHost, family, reloads](RunLoopTimer&) {
        auto host = weakHost.lock();
        Instance* instance = host ? host->instance(family) : nullptr;
        if (!instance)
            return;
        // Dropped first, so that scheduling the next change does not invalidate the timer that is
        // firing.
        instance->timer = nullptr;
        if (reloads)
            host->requestTimeline(*instance);
        else
            host->showCurrentEntry(*instance);
    });
}

} // namespace platform
