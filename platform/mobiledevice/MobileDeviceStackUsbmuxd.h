#pragma once

#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>
#include <usbmuxd.h>

#include <cstddef>
#include <string>

namespace platform {

// The calls of the phone stack (libimobiledevice, libusbmuxd and libplist) that the usbmuxd backend
// makes. The stack and its TLS library live in a module of their own, loaded with dlopen only when a
// process first needs them (the mux daemon's socket exists), so that a program that never sees a
// phone never maps them. The module exports one function, platformMobileDeviceStack(), which answers
// this table of the stack's own functions.
struct MobileDeviceStackUsbmuxd {
    // sizeof(MobileDeviceStackUsbmuxd) of the build that made the module: a module of another build is refused.
    size_t size;
    decltype(&idevice_event_subscribe) eventSubscribe;
    decltype(&idevice_new_with_options) deviceNewWithOptions;
    decltype(&idevice_free) deviceFree;
    decltype(&usbmuxd_read_pair_record) readPairRecord;
    decltype(&lockdownd_client_new) lockdownClientNew;
    decltype(&lockdownd_start_session) lockdownStartSession;
    decltype(&lockdownd_get_value) lockdownGetValue;
    decltype(&lockdownd_client_free) lockdownClientFree;
    decltype(&plist_to_bin) plistToBinary;
    decltype(&plist_to_bin_free) plistToBinaryFree;
    decltype(&plist_free) plistFree;

    // Loads modulePath() once per process and logs the outcome; answers the table, or null when the
    // module cannot be loaded (each later call answers the same). Any thread.
    static const MobileDeviceStackUsbmuxd* load();
    // Loads the module at `path` (again each time); null with the reason when it cannot be loaded or
    // is not a module of this build.
    static const MobileDeviceStackUsbmuxd* open(const std::string& path, std::string* failureReason);

    // The module's file: PlugInModule::path of the module.
    static std::string modulePath();
};

}

extern "C" const platform::MobileDeviceStackUsbmuxd* platformMobileDeviceStack();
