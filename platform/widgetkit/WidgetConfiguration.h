#pragma once

#include "platform/declarative/View.h"
#include "platform/widgetkit/TimelineProvider.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

// A timeline whose entries are already the views they show: what the host keeps.
struct WidgetTimeline {
    struct Entry {
        TimePoint date;
        std::function<declarative::View()> view;
    };
    std::vector<Entry> entries;
    TimelineReloadPolicy policy;
};

// A widget as the host sees it, whatever its entry type (StaticConfiguration makes one): its
// kind, texts, families, and its provider's answers turned into views. `placeholder` answers at
// once; `timeline` and `snapshot` call their completion exactly once, from any thread, and are
// called off the main thread. A value type.
struct WidgetConfiguration {
    std::string kind;
    std::string displayName;
    std::string description;
    std::vector<WidgetFamily> supportedFamilies;
    std::function<WidgetTimeline::Entry(const TimelineProviderContext&)> placeholder;
    std::function<void(const TimelineProviderContext&, std::function<void(WidgetTimeline::Entry)>)> snapshot;
    std::function<void(const TimelineProviderContext&, std::function<void(WidgetTimeline)>)> timeline;
};

} // namespace platform
