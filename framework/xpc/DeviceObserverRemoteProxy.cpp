/*
 * Turns calls into messages on the wrapped proxy and decodes the two-part device reply into the
 * optional list and optional error that the completion handler takes. An update check is sent
 * without a reply handler.
 */
#include "framework/xpc/DeviceObserverRemoteProxy.h"

#include "framework/xpc/DeviceObserverRemote.h"
#include "framework/xpc/RemoteInterfaces.h"
#include "platform/xpc/XPCError.h"

namespace ampora {

DeviceObserverRemoteProxy::DeviceObserverRemoteProxy(platform::XPCRemoteProxy proxy)
    : m_proxy(std::move(proxy))
{
}

void DeviceObserverRemoteProxy::devices(DevicesCompletionHandler completionHandler)
{
    m_proxy.send(DeviceObserverRemote::devicesSelector, {}, [completionHandler = std::move(completionHandler)](std::vector<platform::ArchiveObject> reply) {
        // The slots follow the order written by DeviceObserverRemoteExport, list first and error
        // second; at() throws if the reply is shorter.
        const platform::ArchiveObject& list = reply.at(0);
        auto error = reply.at(1).instance<platform::Error>(platform::ArchiveClass::error());
        auto devices = RemoteInterfaces::devicesFromArchive(list);
        // A nil list is a valid answer and passes through with its error. Only a list that is
        // present but cannot be decoded becomes replyInvalid, and that replaces any error the
        // helper sent.
        if (!list.isNil() && !devices) {
            completionHandler(std::nullopt, platform::XPCError::make(platform::XPCError::replyInvalid, "The device list holds other objects than devices."));
            return;
        }
        completionHandler(std::move(devices), error ? std::optional<platform::Error>(*error) : std::nullopt);
    });
}

void DeviceObserverRemoteProxy::checkForUpdates()
{
    m_proxy.send(DeviceObserverRemote::checkForUpdatesSelector, {});
}

}
