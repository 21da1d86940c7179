#pragma once

#include "framework/model/ConcreteDevice.h"

namespace ampora {

// Told by LocalObserver about every new device list, always on the main queue.
class LocalObserverDelegate {
public:
    virtual ~LocalObserverDelegate() = default;

    virtual void devicesDidChange(const ConcreteDeviceList& devices) = 0;
};

}
