#pragma once

#include "platform/mobiledevice/ScriptedMobileDevice.h"
#include "platform/mobiledevice/MobileDeviceBackend.h"

namespace platform {

// A backend that tests drive: they add devices, attach and detach them and send any notification;
// every notification reaches the subscriptions on the test's own thread, before the call returns.
//
//     auto backend = std::make_shared<FakeMobileDeviceBackend>();
//     ScopedOverride<std::shared_ptr<MobileDeviceBackend>> installed(MobileDeviceBackend::backendOverride(), backend);
//     auto phone = backend->addDevice("UDID-1");
//     phone->setReading("Phone", "iPhone12,1", 57, false, true);
//     backend->attach(*phone);                 // message 1 to every subscription
//
// The backend owns its devices for its whole life. Thread-safe.
class FakeMobileDeviceBackend final : public MobileDeviceBackend {
public:
    // A new device, not attached yet.
    std::shared_ptr<ScriptedMobileDevice> addDevice(std::optional<std::string> identifier);

    void attach(ScriptedMobileDevice& device);          // reachable, message 1
    void detach(ScriptedMobileDevice& device);          // not reachable, message 2
    void endSubscription(ScriptedMobileDevice& device); // message 3
    // Any message, attached and reachable state unchanged.
    void send(ScriptedMobileDevice& device, AMDeviceNotificationMessage message);
    // A faulty framework: every callback gets a null record.
    void sendNullRecord();

    // The status that wakeupUsingToken() answers (success by default) and the tokens it was given.
    void setWakeupStatus(AMStatus status);
    std::vector<Value::Dictionary> wakeups() const;

    AMStatus wakeupUsingToken(const Value::Dictionary& token) override;

private:
    void startEvents() override;
    std::vector<AttachedMobileDevice*> attachedDevices() const override;

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<ScriptedMobileDevice>> m_devices;
    std::vector<AttachedMobileDevice*> m_attached; // in attach order
    AMStatus m_wakeupStatus = kAMStatusSuccess;
    std::vector<Value::Dictionary> m_wakeups;
};

}
