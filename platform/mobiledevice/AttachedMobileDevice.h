#pragma once

#include "platform/mobiledevice/MobileDeviceFramework.h"

namespace platform {

// One device as a backend reports it: the object behind an AMDeviceRef, whose entry points forward
// here. A backend keeps every device it has reported alive for as long as the backend lives (a
// reference stays usable after a disconnection; its calls then fail). Every member may be called
// from any thread; implementations serialise the calls on one device.
class AttachedMobileDevice {
public:
    virtual ~AttachedMobileDevice() = default;

    virtual std::optional<std::string> copyDeviceIdentifier() = 0;
    virtual AMStatus connect() = 0;
    virtual AMStatus startSession() = 0;
    virtual Value copyValue(const std::optional<std::string>& domain, const std::string& key) = 0;
    virtual AMStatus stopSession() = 0;
    virtual AMStatus disconnect() = 0;
    virtual AMStatus createWakeupToken(std::optional<Value::Dictionary>& token) = 0;
};

}
