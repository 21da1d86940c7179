#pragma once

#include "framework/xpc/DeviceObserverRemoteDelegate.h"
#include "platform/xpc/XPCRemoteProxy.h"

namespace ampora {

// Pushes device lists to a client over a connection whose remote object interface is
// DeviceObserverRemoteDelegate (configureServerConnection). Never blocks; any thread.
class DeviceObserverRemoteDelegateProxy final : public DeviceObserverRemoteDelegate {
public:
    explicit DeviceObserverRemoteDelegateProxy(platform::XPCRemoteProxy proxy);

    void didUpdateDevices(ConcreteDeviceList devices) override;

private:
    platform::XPCRemoteProxy m_proxy;
};

}
