/*
 * Turns a pushed message back into a call: the selector and argument count are matched, the one
 * archived argument is decoded to a device list, and the list moves on to the delegate. Other
 * messages are ignored without a log line.
 */
#include "framework/xpc/DeviceObserverRemoteDelegateExport.h"

#include "framework/support/Log.h"
#include "framework/xpc/RemoteInterfaces.h"

namespace ampora {

DeviceObserverRemoteDelegateExport::DeviceObserverRemoteDelegateExport(std::shared_ptr<DeviceObserverRemoteDelegate> delegate)
    : m_delegate(std::move(delegate))
{
}

void DeviceObserverRemoteDelegateExport::handleMessage(const std::string& selector, std::vector<platform::ArchiveObject> arguments, platform::XPCReplyBlock)
{
    // The size is tested before front() is used, because front() on an empty vector is undefined.
    if (selector != DeviceObserverRemoteDelegate::didUpdateDevicesSelector || arguments.size() != 1)
        return;
    auto devices = RemoteInterfaces::devicesFromArchive(arguments.front());
    if (!devices) {
        Log::frameworkLog().error("dropped a device list that is not an array of snapshots");
        return;
    }
    m_delegate->didUpdateDevices(std::move(*devices));
}

}
