#include "platform/today/TodayInterfaceClasses.h"

#include "platform/appkit/InterfaceClassRegistry.h"
#include "platform/today/WidgetListView.h"
#include "platform/today/WidgetListViewController.h"

namespace platform {

void registerTodayInterfaceClasses(InterfaceClassRegistry& registry)
{
    registry.registerClass(InterfaceClass::of<WidgetListView>("WidgetListView", "View", [] { return std::make_shared<WidgetListView>(); }));
    registry.registerClass(InterfaceClass::of<WidgetListViewController>("WidgetListViewController", "ViewController",
        [] { return WidgetListViewController::create(); }));
}

} // namespace platform
