#pragma once

#include "framework/model/ConcreteDevice.h"

namespace ampora {

// What every client exports: the helper pushes the visible devices after each refresh. Calls
// arrive on a queue of the XPC layer, not on the main queue.
class DeviceObserverRemoteDelegate {
public:
    // The one message on the wire; its type encoding and classes are in RemoteInterfaces.
    static constexpr const char* didUpdateDevicesSelector = "didUpdateDevices:";

    virtual ~DeviceObserverRemoteDelegate() = default;

    // didUpdateDevicesSelector.
    virtual void didUpdateDevices(ConcreteDeviceList devices) = 0;
};

}
