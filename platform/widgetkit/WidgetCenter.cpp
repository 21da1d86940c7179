#include "platform/widgetkit/WidgetCenter.h"

#include "platform/log/LogHandle.h"
#include "platform/widgetkit/WidgetReloadRecorder.h"

namespace platform {

std::shared_ptr<WidgetCenter> WidgetCenter::shared()
{
    static auto* center = new std::shared_ptr<WidgetCenter>(std::make_shared<WidgetCenter>());
    return *center;
}

void WidgetCenter::reloadTimelines(const std::string& kind)
{
    if (auto* recorder = WidgetReloadRecorder::current()) {
        recorder->record(kind);
        return;
    }
    static const LogHandle& log = LogHandle::named("platform", "WidgetKit");
    log.info("reload of all timelines of kind %@ (no widget host is running)", kind);
}

}
