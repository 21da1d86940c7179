#pragma once

namespace platform {
class InterfaceClassRegistry;
}

namespace ampora {

// Registers every class the Today extension's interface files and host name: the Today list's
// own, TodayViewController (the principal class), ListRowViewController and ListRowView.
void registerTodayExtensionClasses(platform::InterfaceClassRegistry& registry);

}
