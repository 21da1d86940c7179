#pragma once

namespace platform {

class InterfaceClassRegistry;

// Registers the Today list's classes with a registry, for interface files:
//   WidgetListView             a View (the rows' container)
//   WidgetListViewController   no frame; outlets "view" (required): its WidgetListView, and
//                              "delegate" (optional): who builds the rows
void registerTodayInterfaceClasses(InterfaceClassRegistry&);

} // namespace platform
