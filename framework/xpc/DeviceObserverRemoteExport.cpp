/*
 * Maps an incoming selector to a call on the exported object and, for a device request, archives
 * the object's answer into a reply. An unknown selector is dropped with neither a call nor a
 * reply.
 */
#include "framework/xpc/DeviceObserverRemoteExport.h"

#include "framework/xpc/RemoteInterfaces.h"

namespace ampora {

DeviceObserverRemoteExport::DeviceObserverRemoteExport(std::shared_ptr<DeviceObserverRemote> object)
    : m_object(std::move(object))
{
}

void DeviceObserverRemoteExport::handleMessage(const std::string& selector, std::vector<platform::ArchiveObject>, platform::XPCReplyBlock reply)
{
    if (selector == DeviceObserverRemote::devicesSelector) {
        // The reply block is captured by value, so the object may answer after handleMessage has
        // returned.
        m_object->devices([reply](std::optional<ConcreteDeviceList> devices, std::optional<platform::Error> error) {
            platform::ArchiveObject list = devices ? RemoteInterfaces::archivedDevices(*devices) : platform::ArchiveObject();
            platform::ArchiveObject failure = error
                ? platform::ArchiveObject::instance(std::make_shared<platform::Error>(*error), platform::ArchiveClass::error())
                : platform::ArchiveObject();
            // Both slots are sent even when one is nil, since DeviceObserverRemoteProxy reads the
            // list at index 0 and the error at index 1.
            reply({ std::move(list), std::move(failure) });
        });
    } else if (selector == DeviceObserverRemote::checkForUpdatesSelector) {
        m_object->checkForUpdates();
    }
}

}
