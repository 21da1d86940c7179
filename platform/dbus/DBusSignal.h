/*
 * One signal as plain data: its sender, its origin and its arguments.
 */
#pragma once

#include "platform/dbus/DBusValue.h"

#include <string>

namespace platform {

struct DBusSignal {
    std::string sender;
    std::string path;
    std::string interface;
    std::string member;
    DBusValue::Elements arguments;
};

}
