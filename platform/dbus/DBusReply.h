#pragma once

#include "platform/dbus/DBusError.h"
#include "platform/dbus/DBusValue.h"

#include <optional>

namespace platform {

// What a method call comes back with: the reply's arguments, or the error of the peer, the bus or
// the connection (no reply in time: "org.freedesktop.DBus.Error.NoReply").
struct DBusReply {
    std::optional<DBusError> error;
    DBusValue::Elements arguments;
};

}
