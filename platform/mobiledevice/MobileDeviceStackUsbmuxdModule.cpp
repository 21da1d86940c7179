// The module that holds the phone stack (see MobileDeviceStackUsbmuxd.h): it links the stack's libraries,
// and nothing else of the platform layer.
#include "platform/mobiledevice/MobileDeviceStackUsbmuxd.h"

extern "C" __attribute__((visibility("default"))) const platform::MobileDeviceStackUsbmuxd* platformMobileDeviceStack()
{
    static const platform::MobileDeviceStackUsbmuxd stack {
        sizeof(platform::MobileDeviceStackUsbmuxd),
        &idevice_event_subscribe,
        &idevice_new_with_options,
        &idevice_free,
        &usbmuxd_read_pair_record,
        &lockdownd_client_new,
        &lockdownd_start_session,
        &lockdownd_get_value,
        &lockdownd_client_free,
        &plist_to_bin,
        &plist_to_bin_free,
        &plist_free,
    };
    return &stack;
}
