#pragma once

#include "platform/mobiledevice/AttachedMobileDevice.h"

#include <atomic>
#include <mutex>

struct idevice_private;
struct lockdownd_client_private;

namespace platform {

struct MobileDeviceStackUsbmuxd;

// One device that usbmuxd reports, identified by its UDID (see MobileDeviceBackendUsbmuxd).
//
// connect() opens the device through usbmuxd (USB, or the network when that is all there is);
// startSession() opens a lockdown session, but only for a device that has a pair record: a lockdown
// handshake without one would start pairing and put a "Trust" prompt on the device, so this layer
// never pairs. A device without a pair record, or one that refuses the session (locked, pairing
// pending or denied), fails with a non-zero status, and the reason is logged once per connection of
// the device (not at every read). copyValue() reads lockdown values on the open session;
// stopSession() ends the session and disconnect() closes the device. Wake-up tokens: none.
//
// The calls go through the loaded phone stack (MobileDeviceStackUsbmuxd); without one (null) nothing can be
// opened. Thread-safe: the calls on one device are serialised, and each may block until the device
// answers.
class AttachedMobileDeviceUsbmuxd final : public AttachedMobileDevice {
public:
    AttachedMobileDeviceUsbmuxd(const MobileDeviceStackUsbmuxd* stack, std::string udid);
    ~AttachedMobileDeviceUsbmuxd() override;
    AttachedMobileDeviceUsbmuxd(const AttachedMobileDeviceUsbmuxd&) = delete;
    AttachedMobileDeviceUsbmuxd& operator=(const AttachedMobileDeviceUsbmuxd&) = delete;

    // The device has (re)appeared or has been paired: the next session failure is logged again.
    void beginConnection();

    std::optional<std::string> copyDeviceIdentifier() override;
    AMStatus connect() override;
    AMStatus startSession() override;
    Value copyValue(const std::optional<std::string>& domain, const std::string& key) override;
    AMStatus stopSession() override;
    AMStatus disconnect() override;
    AMStatus createWakeupToken(std::optional<Value::Dictionary>& token) override;

private:
    AMStatus openSessionLocked();
    void closeSessionLocked();
    void logSessionFailure(const std::string& reason);

    const MobileDeviceStackUsbmuxd* const m_stack;
    const std::string m_udid;
    std::mutex m_mutex;
    idevice_private* m_device = nullptr;
    lockdownd_client_private* m_lockdown = nullptr;
    std::atomic<bool> m_sessionFailureLogged { false };
};

}
