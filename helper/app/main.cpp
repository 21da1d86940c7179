#include "framework/observer/DeviceObserver.h"
#include "framework/preferences/PreferencesCenter.h"
#include "framework/preferences/SuiteDefaults.h"
#include "framework/sources/DefaultDeviceProviders.h"
#include "framework/support/Log.h"
#include "helper/app/AppDelegate.h"
#include "helper/app/MainApplicationBundle.h"
#include "helper/notifications/UserNotificationCenter.h"
#include "helper/service/ConnectionCenter.h"
#include "platform/appkit/Application.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Bundle.h"
#include "platform/xpc/XPCListener.h"

#include <cstdio>
#include <cstdlib>
#include <malloc.h>

// The helper agent. Its long-lived objects are made in this order and kept until the process
// ends; device observation runs before the application exists, the listener is resumed last.
// The listener claims the service's name first, so there is one helper per user and runtime
// folder, and listens as soon as it is made, so clients that connect while the helper launches
// wait until it is resumed.
int main()
{
    // Buffers of a megabyte or so come and go with the connections; mapped on their own, they go
    // back to the system when freed instead of staying in the threads' heaps. The helper's threads
    // are few and mostly idle: one heap for all of them, not one per thread that ever allocated.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_ARENA_MAX, 1);
    auto helperBundleIdentifier = platform::Bundle::main()->bundleIdentifier();
    if (!helperBundleIdentifier) {
        std::fprintf(stderr, "fatal: the helper bundle %s has no identifier\n", platform::Bundle::main()->bundlePath().c_str());
        return EXIT_FAILURE;
    }
    auto xpcListener = platform::XPCListener::create(*helperBundleIdentifier);
    if (!xpcListener->claim()) {
        ampora::Log::helperLog().error("another helper serves %@ or it cannot be served; this one ends", *helperBundleIdentifier);
        return EXIT_FAILURE;
    }

    auto preferencesCenter = ampora::PreferencesCenter::create(ampora::SuiteDefaults::suiteDefaults(), ampora::SuiteDefaults::suiteDefaultsPlistURL());
    auto deviceObserver = ampora::DeviceObserver::create();
    auto mainApplicationBundle = ampora::mainApplicationBundle();
    // The delegate owns the updater and is made after the service; a client's update request
    // reaches it through this slot, filled in below.
    auto updateChecks = std::make_shared<std::weak_ptr<ampora::AppDelegate>>();
    auto connectionCenter = ampora::ConnectionCenter::create(preferencesCenter, deviceObserver,
        { ampora::defaultDeviceProviders(), ampora::UserNotificationCenter::create(ampora::mainApplicationName(mainApplicationBundle.get())),
            mainApplicationBundle ? std::optional(mainApplicationBundle->bundlePath()) : std::nullopt, [updateChecks] {
                if (auto appDelegate = updateChecks->lock())
                    appDelegate->checkForUpdates();
            } });
    xpcListener->setDelegate(connectionCenter);
    if (!xpcListener->listen()) {
        ampora::Log::helperLog().error("cannot listen on %@; this helper ends", *helperBundleIdentifier);
        return EXIT_FAILURE;
    }

    auto application = platform::Application::shared();
    auto appDelegate = std::make_shared<ampora::AppDelegate>(preferencesCenter, deviceObserver, connectionCenter, xpcListener);
    *updateChecks = appDelegate;
    application->setDelegate(appDelegate);
    application->run();
    platform::RunLoop::current().run();
}
