/*
 * Encodes a device list as an XPC message and sends it through the wrapped proxy. Encoding is
 * split from sending, so one message can go out through several proxies without archiving the list
 * again.
 */
#include "framework/xpc/DeviceObserverRemoteDelegateProxy.h"

#include "framework/xpc/DeviceObserverRemoteDelegate.h"
#include "framework/xpc/RemoteInterfaces.h"

namespace ampora {

DeviceObserverRemoteDelegateProxy::DeviceObserverRemoteDelegateProxy(platform::XPCRemoteProxy proxy)
    : m_proxy(std::move(proxy))
{
}

platform::XPCMessage DeviceObserverRemoteDelegateProxy::didUpdateDevicesMessage(const ConcreteDeviceList& devices)
{
    return platform::XPCMessage(RemoteInterfaces::deviceObserverRemoteDelegate(), DeviceObserverRemoteDelegate::didUpdateDevicesSelector, { RemoteInterfaces::archivedDevices(devices) });
}

void DeviceObserverRemoteDelegateProxy::didUpdateDevices(ConcreteDeviceList devices)
{
    // The argument is an XPCMessage, so overload resolution picks the sending overload below and
    // this does not recurse.
    didUpdateDevices(didUpdateDevicesMessage(devices));
}

void DeviceObserverRemoteDelegateProxy::didUpdateDevices(const platform::XPCMessage& message)
{
    m_proxy.send(message);
}

}
