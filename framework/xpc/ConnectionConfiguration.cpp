/*
 * Sets up both ends of the device service connection from the same two interface builders. What
 * one end exports is what the other end calls, so the server and client functions mirror each
 * other and the allowed classes agree on both sides.
 */
#include "framework/xpc/ConnectionConfiguration.h"

#include "framework/xpc/DeviceObserverRemote.h"
#include "framework/xpc/DeviceObserverRemoteDelegate.h"
#include "framework/xpc/DeviceObserverRemoteDelegateExport.h"
#include "framework/xpc/DeviceObserverRemoteExport.h"
#include "framework/xpc/RemoteInterfaces.h"

namespace ampora {

namespace {

platform::XPCInterface remoteInterface()
{
    platform::XPCInterface interface = RemoteInterfaces::deviceObserverRemote();
    // The list travels in the reply to `devices`, hence the last argument `true`; in
    // delegateInterface it is an argument of the call itself, hence `false`.
    interface.setClasses(RemoteInterfaces::deviceListClasses(), DeviceObserverRemote::devicesSelector, 0, true);
    return interface;
}

platform::XPCInterface delegateInterface()
{
    platform::XPCInterface interface = RemoteInterfaces::deviceObserverRemoteDelegate();
    interface.setClasses(RemoteInterfaces::deviceListClasses(), DeviceObserverRemoteDelegate::didUpdateDevicesSelector, 0, false);
    return interface;
}

}

void configureServerConnection(platform::XPCConnection& connection, std::shared_ptr<DeviceObserverRemote> exportedObject)
{
    connection.setExportedInterface(remoteInterface());
    // Without an object the connection gets a null export, not a wrapper around nothing.
    connection.setExportedObject(exportedObject ? std::make_shared<DeviceObserverRemoteExport>(std::move(exportedObject)) : nullptr);
    connection.setRemoteObjectInterface(delegateInterface());
}

void configureClientConnection(platform::XPCConnection& connection, std::shared_ptr<DeviceObserverRemoteDelegate> exportedObject)
{
    connection.setExportedInterface(delegateInterface());
    connection.setExportedObject(exportedObject ? std::make_shared<DeviceObserverRemoteDelegateExport>(std::move(exportedObject)) : nullptr);
    connection.setRemoteObjectInterface(remoteInterface());
}

}
