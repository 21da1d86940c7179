#pragma once

#include <memory>
#include <string>

namespace platform {

// Asks the running widget hosts to reload the timelines of widgets: a datagram to the reload
// socket of every host of the kind (WidgetReloadListener), sent without waiting. No host running
// is not an error: a log line says so. A socket whose host has gone is removed. While a
// WidgetReloadRecorder exists it records the reloads instead.
//
//     platform::WidgetCenter::shared()->reloadTimelines("org.example.Widget");
//
// Any thread.
class WidgetCenter {
public:
    static std::shared_ptr<WidgetCenter> shared();

    // Every timeline of every widget of this kind. Answers how many hosts were reached.
    int reloadTimelines(const std::string& kind);

    WidgetCenter() = default;
};

}
