#pragma once

#include "platform/mobiledevice/AttachedMobileDeviceUsbmuxd.h"
#include "platform/mobiledevice/MobileDeviceBackend.h"

#include <atomic>
#include <map>

namespace platform {

class FileAppearanceWatch;
struct MobileDeviceStackUsbmuxd;

// The real backend: devices that usbmuxd serves (over USB, and over the network where the mux
// daemon behind the socket serves network devices), read with libimobiledevice.
//
// The phone stack is a module loaded on demand (MobileDeviceStackUsbmuxd): at the first subscription when
// the daemon's socket file exists (or the address is a network one), else when the socket appears,
// which the main run loop waits for (FileAppearanceWatch on its folder). A module that cannot be
// loaded is logged and leaves the backend without devices.
//
// Events: libimobiledevice keeps one event callback per process, so there is one backend per
// process (shared()) and it subscribes once, at its first subscription; the callback runs on
// libusbmuxd's own monitor thread (and, for devices already known, on the subscribing thread).
// libusbmuxd follows the daemon's socket as it comes and goes (udev starts usbmuxd when a device is
// plugged in): it reports a removal for every device when the daemon goes away and the devices
// again when it is back. When nothing answers on the socket at the first subscription the backend
// logs that once and reports no devices; nothing blocks on the missing daemon.
//
// A device is reported connected (1) when it appears on USB or on the network and when it has just
// been paired, and disconnected (2) when it leaves one of them. Its reference is kept for the life
// of the process and reused when it comes back. See AttachedMobileDeviceUsbmuxd for the calls on a
// device. Wake-up tokens do not exist on this stack: wakeupUsingToken() answers
// kAMStatusUnsupported. Members may be called from any thread.
class MobileDeviceBackendUsbmuxd final : public MobileDeviceBackend {
public:
    static std::shared_ptr<MobileDeviceBackendUsbmuxd> shared();

    AMStatus wakeupUsingToken(const Value::Dictionary& token) override;

    // For the library's event callback: `event` and `connectionType` are libimobiledevice's.
    void handleEvent(int event, const char* udid, int connectionType);

private:
    MobileDeviceBackendUsbmuxd() = default;
    void startEvents() override;
    std::vector<AttachedMobileDevice*> attachedDevices() const override;
    // On the main thread.
    void watchForSocket(const std::string& path);
    void subscribeToStack();

    struct Entry {
        std::unique_ptr<AttachedMobileDeviceUsbmuxd> device;
        unsigned connectionTypes = 0; // bit per libimobiledevice connection type it is present on
    };

    mutable std::mutex m_mutex;
    std::map<std::string, Entry> m_entries;
    std::atomic<const MobileDeviceStackUsbmuxd*> m_stack { nullptr };
    // Touched on the main thread only.
    std::shared_ptr<FileAppearanceWatch> m_socketWatch;
};

}
