#pragma once

#include "platform/today/EdgeInsets.h"
#include "platform/today/UpdateResult.h"

#include <functional>

namespace platform {

// What the principal view controller of a Today extension adopts, so that its host (TodayHost)
// can ask it to refresh and place it.
//
// Main thread only: the host calls both members on the main thread, and the completion handler
// must be called on it too, exactly once per request.
class WidgetProviding {
public:
    using UpdateCompletion = std::function<void(UpdateResult)>;

    virtual ~WidgetProviding() = default;

    // Refresh the content and answer whether it changed. By default: no new data.
    virtual void widgetPerformUpdate(UpdateCompletion completionHandler) { completionHandler(UpdateResult::noData); }
    // The margins the widget wants around its view, given the host's proposal. By default: the
    // proposal.
    virtual EdgeInsets widgetMarginInsets(EdgeInsets proposedInsets) { return proposedInsets; }
};

} // namespace platform
