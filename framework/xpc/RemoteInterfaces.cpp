/*
 * Describes the messages that the helper and its clients exchange about devices, and converts
 * device lists to and from their archived form. `archivedDevices()` and `devicesFromArchive()` are
 * counterparts: a list packed by the first is what the second accepts.
 */
#include "framework/xpc/RemoteInterfaces.h"

#include "framework/xpc/DeviceObserverRemote.h"
#include "framework/xpc/DeviceObserverRemoteDelegate.h"

namespace ampora {

platform::XPCInterface RemoteInterfaces::deviceObserverRemote()
{
    // The reply block is not counted among the objects, which is why a request with a two-argument
    // reply still lists 0.
    return platform::XPCInterface("DeviceObserverRemote", {
        // selector                                      type encoding   objects   reply block's arguments
        { DeviceObserverRemote::devicesSelector,          "v24@0:8@?16",  0,        2 },            // (NSArray of ConcreteDevice or nil, NSError or nil)
        { DeviceObserverRemote::checkForUpdatesSelector,  "v16@0:8",      0,        std::nullopt }, // no reply
    });
}

platform::XPCInterface RemoteInterfaces::deviceObserverRemoteDelegate()
{
    return platform::XPCInterface("DeviceObserverRemoteDelegate", {
        // selector                                             type encoding   objects                            reply block's arguments
        { DeviceObserverRemoteDelegate::didUpdateDevicesSelector, "v24@0:8@16",   1 /* NSArray of ConcreteDevice */, std::nullopt }, // no reply
    });
}

platform::ArchiveClassSet RemoteInterfaces::deviceListClasses()
{
    return { &platform::ArchiveClass::array(), &ConcreteDevice::archiveClass() };
}

platform::ArchiveObject RemoteInterfaces::archivedDevices(const ConcreteDeviceList& devices)
{
    platform::ArchiveObject::Array elements;
    elements.reserve(devices.size());
    for (const auto& device : devices)
        elements.push_back(platform::ArchiveObject::instance(device, ConcreteDevice::archiveClass()));
    return platform::ArchiveObject::array(std::move(elements));
}

std::optional<ConcreteDeviceList> RemoteInterfaces::devicesFromArchive(const platform::ArchiveObject& object)
{
    // Nil and other non-array objects end here without a list. An empty array passes and gives an
    // empty list, so "no devices" stays distinct from "no valid answer".
    const platform::ArchiveObject::Array* elements = object.arrayValue();
    if (!elements)
        return std::nullopt;
    ConcreteDeviceList devices;
    devices.reserve(elements->size());
    for (const auto& element : *elements) {
        auto device = element.instance<ConcreteDevice>(ConcreteDevice::archiveClass());
        // One foreign element rejects the whole array; a shortened list would look like a complete
        // one to the caller.
        if (!device)
            return std::nullopt;
        devices.push_back(std::move(device));
    }
    return devices;
}

}
