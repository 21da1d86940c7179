#pragma once

#include "framework/xpc/DeviceObserverRemote.h"
#include "framework/xpc/DeviceObserverRemoteDelegate.h"
#include "platform/xpc/XPCConnection.h"

#include <memory>

namespace ampora {

// The two ends of the helper's device service. Each sets the exported interface, the exported
// object (none when given none) and the remote object interface of a connection that is not
// resumed yet, with {array, ConcreteDevice} as the only classes allowed for the device lists; it
// sets no handlers and does not resume. Calling one twice leaves the connection as after one call.
// Call on the thread that makes or accepts the connection, before resuming it.

// Helper side, for every accepted connection: exports DeviceObserverRemote, talks to the client's
// DeviceObserverRemoteDelegate.
void configureServerConnection(platform::XPCConnection& connection, std::shared_ptr<DeviceObserverRemote> exportedObject);

// Client side: exports DeviceObserverRemoteDelegate (the observer's delegate), talks to the
// helper's DeviceObserverRemote.
void configureClientConnection(platform::XPCConnection& connection, std::shared_ptr<DeviceObserverRemoteDelegate> exportedObject);

}
