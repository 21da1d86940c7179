#pragma once

#include "framework/model/ConcreteDevice.h"
#include "platform/foundation/Error.h"

#include <functional>
#include <optional>

namespace ampora {

// The helper's device service as clients see it (the helper's exported interface). Adopted by
// the helper's ConnectionCenter, by RemoteDeviceObserver, which forwards over its connection, and
// by DeviceObserver. Its messages on the wire are the selectors below; their type encodings and
// classes are in RemoteInterfaces.
class DeviceObserverRemote {
public:
    static constexpr const char* devicesSelector = "devicesWithCompletionHandler:";
    static constexpr const char* checkForUpdatesSelector = "checkForUpdates";

    // A list of snapshots or none, and an error or none.
    using DevicesCompletionHandler = std::function<void(std::optional<ConcreteDeviceList> devices, std::optional<platform::Error> error)>;

    virtual ~DeviceObserverRemote() = default;

    // devicesSelector: the current device list; the handler runs exactly once.
    virtual void devices(DevicesCompletionHandler completionHandler) = 0;
    // checkForUpdatesSelector: asks the helper for an interactive software-update check; no reply.
    virtual void checkForUpdates() = 0;
};

}
