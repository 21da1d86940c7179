#pragma once

namespace platform {

class InterfaceClassRegistry;

// Registers the Today list's classes with a registry, for interface files:
//   WidgetListView             a View (the rows' container)
//   WidgetListViewController   no frame; outlet "view" (required): its WidgetListView
void registerTodayInterfaceClasses(InterfaceClassRegistry&);

} // namespace platform
