/*
 * Gets the phone stack's function table from a module that is loaded at run time. load() calls
 * open() on modulePath() once and keeps the outcome, table or null, for the rest of the process.
 * open() hands out a table only after checking its size against this build's.
 */
#include "platform/mobiledevice/MobileDeviceStackUsbmuxd.h"

#include "platform/base/PlugInModule.h"
#include "platform/mobiledevice/MobileDeviceLog.h"

namespace platform {

const MobileDeviceStackUsbmuxd* MobileDeviceStackUsbmuxd::open(const std::string& path, std::string* failureReason)
{
    const std::string what = "mobile-device module";
    using Entry = const MobileDeviceStackUsbmuxd* (*)();
    auto entry = reinterpret_cast<Entry>(PlugInModule::openEntry(path, "platformMobileDeviceStack", what, failureReason));
    if (!entry)
        return nullptr;
    const MobileDeviceStackUsbmuxd* stack = entry();
    // A table of a different size has other members than this build would call through, so it is
    // refused. The reason is written through failureReason, which must not be null.
    if (!stack || stack->size != sizeof(MobileDeviceStackUsbmuxd)) {
        *failureReason = path + " is not this build's " + what;
        return nullptr;
    }
    // Never closed (see PlugInModule).
    return stack;
}

const MobileDeviceStackUsbmuxd* MobileDeviceStackUsbmuxd::load()
{
    // The initializer of a local static runs once, and other threads that arrive meanwhile wait
    // for it. A null result is kept too, so a failed load is neither retried nor logged again.
    static const MobileDeviceStackUsbmuxd* const stack = [] {
        const std::string path = modulePath();
        std::string failureReason;
        const MobileDeviceStackUsbmuxd* opened = open(path, &failureReason);
        if (opened)
            mobileDeviceLog().info("loaded the mobile-device stack from %@", path);
        else
            mobileDeviceLog().error("cannot load the mobile-device stack (%@): no mobile devices", failureReason);
        return opened;
    }();
    return stack;
}

std::string MobileDeviceStackUsbmuxd::modulePath()
{
    return PlugInModule::path(MOBILE_DEVICE_STACK_MODULE);
}

}
