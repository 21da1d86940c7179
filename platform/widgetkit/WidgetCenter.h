#pragma once

#include <memory>
#include <string>

namespace platform {

// Asks the widget host to reload the timelines of widgets. The host is not there yet: a reload is
// a log line. While a WidgetReloadRecorder exists it records the reloads instead.
//
//     platform::WidgetCenter::shared()->reloadTimelines("org.example.Widget");
//
// Any thread.
class WidgetCenter {
public:
    static std::shared_ptr<WidgetCenter> shared();

    // Every timeline of every widget of this kind.
    void reloadTimelines(const std::string& kind);

    WidgetCenter() = default;
};

}
