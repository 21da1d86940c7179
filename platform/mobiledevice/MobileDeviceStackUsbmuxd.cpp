#include "platform/mobiledevice/MobileDeviceStackUsbmuxd.h"

#include "platform/mobiledevice/MobileDeviceLog.h"

#include <dlfcn.h>

#include <filesystem>

namespace platform {

const MobileDeviceStackUsbmuxd* MobileDeviceStackUsbmuxd::open(const std::string& path, std::string* failureReason)
{
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        *failureReason = ::dlerror();
        return nullptr;
    }
    using Entry = const MobileDeviceStackUsbmuxd* (*)();
    auto entry = reinterpret_cast<Entry>(::dlsym(module, "platformMobileDeviceStack"));
    const MobileDeviceStackUsbmuxd* stack = entry ? entry() : nullptr;
    if (!stack || stack->size != sizeof(MobileDeviceStackUsbmuxd)) {
        ::dlclose(module);
        *failureReason = path + " is not this build's mobile-device module";
        return nullptr;
    }
    // Never closed: the stack's threads call into it until the process ends.
    return stack;
}

const MobileDeviceStackUsbmuxd* MobileDeviceStackUsbmuxd::load()
{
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
    if (std::string path = modulePathOverride().get(); !path.empty())
        return path;
    Dl_info info {};
    if (!::dladdr(reinterpret_cast<const void*>(&MobileDeviceStackUsbmuxd::modulePath), &info) || !info.dli_fname)
        return MOBILE_DEVICE_STACK_MODULE;
    return (std::filesystem::path(info.dli_fname).parent_path() / "PlugIns" / MOBILE_DEVICE_STACK_MODULE).string();
}

OverrideSlot<std::string>& MobileDeviceStackUsbmuxd::modulePathOverride()
{
    static auto* slot = new OverrideSlot<std::string>; // kept for the process's life
    return *slot;
}

}
