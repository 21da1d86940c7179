#pragma once

#include "framework/xpc/DeviceObserverRemoteDelegate.h"
#include "platform/xpc/XPCMessage.h"
#include "platform/xpc/XPCRemoteProxy.h"

namespace ampora {

// Pushes device lists to a client over a connection whose remote object interface is
// DeviceObserverRemoteDelegate (configureServerConnection). Never blocks; any thread.
//
// To push one list to many clients, encode it once and send that message to each:
//
//   auto message = DeviceObserverRemoteDelegateProxy::didUpdateDevicesMessage(snapshots);
//   for (auto& connection : connections)
//       DeviceObserverRemoteDelegateProxy(connection->remoteObjectProxyWithErrorHandler(onError)).didUpdateDevices(message);
class DeviceObserverRemoteDelegateProxy final : public DeviceObserverRemoteDelegate {
public:
    explicit DeviceObserverRemoteDelegateProxy(platform::XPCRemoteProxy proxy);

    // "didUpdateDevices:" with `devices`, archived and encoded once.
    static platform::XPCMessage didUpdateDevicesMessage(const ConcreteDeviceList& devices);

    void didUpdateDevices(ConcreteDeviceList devices) override;
    // Sends a message made by didUpdateDevicesMessage.
    void didUpdateDevices(const platform::XPCMessage& message);

private:
    platform::XPCRemoteProxy m_proxy;
};

}
