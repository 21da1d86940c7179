#pragma once

namespace ampora {

class DeviceObserver;

// Receives one refresh per pacing period of the observer, always on the main queue. It reads
// `allConnectedDevices()` itself.
class DeviceObserverDelegate {
public:
    virtual ~DeviceObserverDelegate() = default;
    virtual void refreshDevices(DeviceObserver& deviceObserver) = 0;
};

}
