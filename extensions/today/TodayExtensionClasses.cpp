/*
 * Fills the given registry with the classes that interface files and the host look up by name: the
 * platform's own Today classes first, then the extension's.
 */
#include "extensions/today/TodayExtensionClasses.h"

#include "extensions/today/ListRowView.h"
#include "extensions/today/ListRowViewController.h"
#include "extensions/today/TodayViewController.h"
#include "platform/appkit/InterfaceClassRegistry.h"
#include "platform/today/TodayInterfaceClasses.h"

namespace ampora {

void registerTodayExtensionClasses(platform::InterfaceClassRegistry& registry)
{
    platform::registerTodayInterfaceClasses(registry);
    TodayViewController::registerInterfaceClass(registry);
    ListRowViewController::registerInterfaceClass(registry);
    // The factory makes a new view for each request.
    registry.registerClass(platform::InterfaceClass::of<ListRowView>("ListRowView", "View", [] { return std::make_shared<ListRowView>(); }));
}

}
