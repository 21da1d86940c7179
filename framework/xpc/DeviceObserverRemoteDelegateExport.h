#pragma once

#include "framework/xpc/DeviceObserverRemoteDelegate.h"
#include "platform/xpc/XPCExportedObject.h"

#include <memory>

namespace ampora {

// Delivers the helper's "didUpdateDevices:" pushes of a client connection to the client's
// delegate. Runs on the connection's queue; holds the delegate strongly, as the connection does.
class DeviceObserverRemoteDelegateExport final : public platform::XPCExportedObject {
public:
    explicit DeviceObserverRemoteDelegateExport(std::shared_ptr<DeviceObserverRemoteDelegate> delegate);

    const std::shared_ptr<DeviceObserverRemoteDelegate>& delegate() const { return m_delegate; }
    // A push whose argument is not an array of snapshots is logged and dropped.
    void handleMessage(const std::string& selector, std::vector<platform::ArchiveObject> arguments, platform::XPCReplyBlock reply) override;

private:
    std::shared_ptr<DeviceObserverRemoteDelegate> m_delegate;
};

}
