#pragma once

#include "platform/dbus/DBusValue.h"
#include "platform/dispatch/Clock.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace platform {

// A D-Bus error: its name ("org.freedesktop.DBus.Error.UnknownMethod") and its text.
struct DBusError {
    std::string name;
    std::string message;
};

// What a method call comes back with: the reply's arguments, or the error of the peer, the bus or
// the connection (no reply in time: "org.freedesktop.DBus.Error.NoReply").
struct DBusReply {
    std::optional<DBusError> error;
    DBusValue::Elements arguments;
};

struct DBusMethodCall {
    std::string destination;
    std::string path;
    std::string interface;
    std::string member;
    DBusValue::Elements arguments {};
    // Counted on the platform clock from the call.
    Duration timeout = seconds(25);
};

struct DBusSignal {
    std::string sender;
    std::string path;
    std::string interface;
    std::string member;
    DBusValue::Elements arguments;
};

// The signals a match lets through; an empty field matches anything. `sender` may be a
// well-known name; `pathNamespace` matches the path and every path below it.
struct DBusMatchRule {
    std::string sender {};
    std::string path {};
    std::string pathNamespace {};
    std::string interface {};
    std::string member {};
    std::string arg0 {};

    // The rule in the bus's text form ("type='signal',sender='org.bluez',...").
    std::string text() const;
};

// One interface of an exported object: its properties as they are now and its methods. A method
// answers synchronously with the reply's arguments or an error.
struct DBusInterface {
    using Method = std::function<DBusReply(const DBusValue::Elements& arguments)>;

    std::string name;
    DBusProperties properties {};
    std::map<std::string, Method> methods {};
};

// What an object manager answers: object path -> interface name -> properties.
using DBusManagedObjects = std::map<std::string, std::map<std::string, DBusProperties>>;

}
