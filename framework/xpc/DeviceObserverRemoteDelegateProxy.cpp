#include "framework/xpc/DeviceObserverRemoteDelegateProxy.h"

#include "framework/xpc/RemoteInterfaces.h"

namespace ampora {

DeviceObserverRemoteDelegateProxy::DeviceObserverRemoteDelegateProxy(platform::XPCRemoteProxy proxy)
    : m_proxy(std::move(proxy))
{
}

void DeviceObserverRemoteDelegateProxy::didUpdateDevices(ConcreteDeviceList devices)
{
    m_proxy.send("didUpdateDevices:", { RemoteInterfaces::archivedDevices(devices) });
}

}
