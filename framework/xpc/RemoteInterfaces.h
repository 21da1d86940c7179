#pragma once

#include "framework/model/ConcreteDevice.h"
#include "platform/foundation/ArchiveObject.h"
#include "platform/xpc/XPCInterface.h"

#include <optional>

namespace ampora {

// The two protocols of the helper's device service, as the XPC layer sees them, and how device
// lists travel: an array of ConcreteDevice archives. Every selector, its arguments and its reply
// are listed in RemoteInterfaces.cpp. The interfaces come with the default allowed classes; the
// connection set-up (ConnectionConfiguration.h) narrows the device-list places.
struct RemoteInterfaces {
    static platform::XPCInterface deviceObserverRemote();
    static platform::XPCInterface deviceObserverRemoteDelegate();
    // {array, ConcreteDevice}: the classes allowed for a device list, made afresh on every call.
    static platform::ArchiveClassSet deviceListClasses();

    static platform::ArchiveObject archivedDevices(const ConcreteDeviceList& devices);
    // The snapshots of an array of ConcreteDevice; none for nil or an array that holds anything else.
    static std::optional<ConcreteDeviceList> devicesFromArchive(const platform::ArchiveObject& object);
};

}
