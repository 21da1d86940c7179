#pragma once

#include "framework/xpc/DeviceObserverRemote.h"
#include "platform/xpc/XPCExportedObject.h"

#include <memory>

namespace ampora {

// Delivers the DeviceObserverRemote messages of a connection to the object it exports (the
// helper's ConnectionCenter), and sends the object's answers back as replies. Runs on the
// connection's queue; holds the object strongly, as the connection does.
class DeviceObserverRemoteExport final : public platform::XPCExportedObject {
public:
    explicit DeviceObserverRemoteExport(std::shared_ptr<DeviceObserverRemote> object);

    const std::shared_ptr<DeviceObserverRemote>& object() const { return m_object; }
    void handleMessage(const std::string& selector, std::vector<platform::ArchiveObject> arguments, platform::XPCReplyBlock reply) override;

private:
    std::shared_ptr<DeviceObserverRemote> m_object;
};

}
