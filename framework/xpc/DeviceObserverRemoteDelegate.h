#pragma once

#include "framework/model/ConcreteDevice.h"

namespace ampora {

// What every client exports: the helper pushes the visible devices after each refresh. Calls
// arrive on a queue of the XPC layer, not on the main queue.
class DeviceObserverRemoteDelegate {
public:
    virtual ~DeviceObserverRemoteDelegate() = default;

    // "didUpdateDevices:".
    virtual void didUpdateDevices(ConcreteDeviceList devices) = 0;
};

}
