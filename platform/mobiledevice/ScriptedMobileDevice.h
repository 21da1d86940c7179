#pragma once

#include "platform/mobiledevice/AttachedMobileDevice.h"

#include <map>
#include <mutex>
#include <utility>

namespace platform {

// A device whose values and failures are set from code: the devices of the fake backend (tests)
// and of the simulated backend (device worlds). It keeps a connection and a session state like a
// real device: values are read only on an open session, a device that
// is not reachable (detached) cannot be connected, and a call whose status a test set fails with
// that status and changes nothing.
//
//     auto phone = backend->addDevice("UDID-1");
//     phone->setValue("com.apple.mobile.battery", "BatteryCurrentCapacity", 57);
//     phone->setStatus(ScriptedMobileDevice::Call::startSession, 0xE800001D);
//
// Thread-safe.
class ScriptedMobileDevice final : public AttachedMobileDevice {
public:
    enum class Call { connect, startSession, copyValue, stopSession, disconnect, createWakeupToken };

    explicit ScriptedMobileDevice(std::optional<std::string> identifier);

    void setIdentifier(std::optional<std::string> identifier);
    // A none value removes the key.
    void setValue(const std::optional<std::string>& domain, const std::string& key, Value value);
    // Sets the five values that a battery reading needs.
    void setReading(const std::string& name, const std::string& productType, int64_t level, bool isCharging, bool isExternalConnected);
    // The status that `call` answers from now on (kAMStatusSuccess: it works); not for copyValue.
    void setStatus(Call call, AMStatus status);
    // Reachable from the start; the backend's attach() and detach() set it.
    void setReachable(bool isReachable);
    // The token that createWakeupToken() hands out (none: it has none).
    void setToken(std::optional<Value::Dictionary> token);

    size_t callCount(Call call) const;
    bool isConnected() const;
    bool hasSession() const;

    std::optional<std::string> copyDeviceIdentifier() override;
    AMStatus connect() override;
    AMStatus startSession() override;
    Value copyValue(const std::optional<std::string>& domain, const std::string& key) override;
    AMStatus stopSession() override;
    AMStatus disconnect() override;
    AMStatus createWakeupToken(std::optional<Value::Dictionary>& token) override;

private:
    AMStatus recordCall(Call call);

    mutable std::mutex m_mutex;
    std::optional<std::string> m_identifier;
    std::map<std::pair<std::string, std::string>, Value> m_values; // (domain or "", key)
    std::map<Call, AMStatus> m_statuses;
    std::map<Call, size_t> m_callCounts;
    std::optional<Value::Dictionary> m_token;
    bool m_isReachable = true;
    bool m_isConnected = false;
    bool m_hasSession = false;
};

}
