#pragma once

#include "platform/dbus/DBusValue.h"
#include "platform/dispatch/Clock.h"

#include <string>

namespace platform {

struct DBusMethodCall {
    std::string destination;
    std::string path;
    std::string interface;
    std::string member;
    DBusValue::Elements arguments {};
    // Counted on the platform clock from the call.
    Duration timeout = seconds(25);
};

}
