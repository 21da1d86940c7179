#pragma once

#include "platform/dbus/DBusReply.h"
#include "platform/dbus/DBusValue.h"

#include <functional>
#include <map>
#include <string>

namespace platform {

// One interface of an exported object: its properties as they are now and its methods. A method
// answers synchronously with the reply's arguments or an error.
struct DBusInterface {
    using Method = std::function<DBusReply(const DBusValue::Elements& arguments)>;

    std::string name;
    DBusProperties properties {};
    std::map<std::string, Method> methods {};
};

}
