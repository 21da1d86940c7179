#pragma once

#include "framework/xpc/DeviceObserverRemote.h"
#include "platform/xpc/XPCRemoteProxy.h"

namespace ampora {

// Sends DeviceObserverRemote calls over a connection whose remote object interface is
// DeviceObserverRemote (configureClientConnection). Failures go to the error handler of the
// proxy it wraps; a reply whose list is not an array of snapshots reaches the completion handler
// as no list and an error. Asynchronous or synchronous as the wrapped proxy is; any thread.
class DeviceObserverRemoteProxy final : public DeviceObserverRemote {
public:
    explicit DeviceObserverRemoteProxy(platform::XPCRemoteProxy proxy);

    void devices(DevicesCompletionHandler completionHandler) override;
    void checkForUpdates() override;

private:
    platform::XPCRemoteProxy m_proxy;
};

}
