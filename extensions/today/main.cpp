#include "extensions/today/TodayExtensionClasses.h"
#include "platform/appkit/InterfaceClassRegistry.h"
#include "platform/today/TodayHost.h"

// The Today extension: its principal class, TodayViewController (named by Info.plist), shown by the
// platform's Today host in a panel near the status area, or rendered with --render FILE.png.
int main(int argc, char** argv)
{
    ampora::registerTodayExtensionClasses(platform::InterfaceClassRegistry::shared());
    return platform::TodayHost::extensionMain(argc, argv);
}
