/*
 * Describes the Today list's view and its controller to an interface class registry, each with a
 * factory.
 */
#include "platform/today/TodayInterfaceClasses.h"

#include "platform/appkit/InterfaceClassRegistry.h"
#include "platform/today/WidgetListView.h"
#include "platform/today/WidgetListViewController.h"

namespace platform {

void registerTodayInterfaceClasses(InterfaceClassRegistry& registry)
{
    registry.registerClass(InterfaceClass::of<WidgetListView>("WidgetListView", "View", [] { return std::make_shared<WidgetListView>(); }));
    auto list = InterfaceClass::of<WidgetListViewController>("WidgetListViewController", "ViewController",
        [] { return WidgetListViewController::create(); });
    // The outlet has to be set before `list` is moved into the registry. setDelegate keeps a weak
    // reference, so the connection does not keep the delegate alive.
    list.outlets["delegate"] = InterfaceClass::outlet<WidgetListViewController, WidgetListViewDelegate>(
        [](WidgetListViewController& list, std::shared_ptr<WidgetListViewDelegate> delegate) { list.setDelegate(delegate); }, false);
    registry.registerClass(std::move(list));
}

} // namespace platform
