#pragma once

#include "platform/graphics/Size.h"
#include "platform/widgetkit/Timeline.h"
#include "platform/widgetkit/WidgetFamilies.h"

#include <functional>

namespace platform {

// What the host tells a provider about the widget it asks for.
struct TimelineProviderContext {
    WidgetFamily family = WidgetFamily::systemSmall;
    Size displaySize;
    // True when the entry is for a preview (the host's render mode), not a placed widget.
    bool isPreview = false;
};

// The source of a widget's entries. The host calls every member on a thread of its own choosing
// (never the main thread), one request at a time per widget; a completion must be called exactly
// once, from any thread. placeholder() answers at once, without slow work.
template<typename Entry>
class TimelineProvider {
public:
    virtual ~TimelineProvider() = default;

    virtual Entry placeholder(const TimelineProviderContext& context) const = 0;
    virtual void getSnapshot(const TimelineProviderContext& context, std::function<void(Entry)> completion) const = 0;
    virtual void getTimeline(const TimelineProviderContext& context, std::function<void(Timeline<Entry>)> completion) const = 0;
};

} // namespace platform
