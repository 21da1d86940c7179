#pragma once

#include <string>

namespace platform {

// A D-Bus error: its name ("org.freedesktop.DBus.Error.UnknownMethod") and its text.
struct DBusError {
    std::string name;
    std::string message;
};

}
