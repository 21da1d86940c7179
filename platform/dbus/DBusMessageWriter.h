#pragma once

#include "platform/dbus/DBusValue.h"

struct sd_bus_message;

namespace platform {

// Appends DBusValues to an sd-bus message through its container API. Internal to platform/dbus.
class DBusMessageWriter {
public:
    explicit DBusMessageWriter(sd_bus_message* message)
        : m_message(message)
    {
    }

    // Appends each value with its own signature; a negative errno when sd-bus refuses one.
    int append(const DBusValue::Elements& values);
    int append(const DBusValue& value);

private:
    sd_bus_message* m_message;
};

}
