#pragma once

namespace ampora {

class DeviceProvider;

// Told by a source after its list of devices may have changed, from the source's own queue or
// thread.
class DeviceProviderDelegate {
public:
    virtual ~DeviceProviderDelegate() = default;
    virtual void deviceProviderDidUpdateDeviceList(DeviceProvider& provider) = 0;
};

}
