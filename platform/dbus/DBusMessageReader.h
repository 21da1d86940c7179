#pragma once

#include "platform/dbus/DBusValue.h"

#include <optional>

struct sd_bus_message;

namespace platform {

// Reads an sd-bus message's arguments as DBusValues through its container API. Internal to
// platform/dbus.
class DBusMessageReader {
public:
    explicit DBusMessageReader(sd_bus_message* message)
        : m_message(message)
    {
    }

    // Every remaining argument; nothing when the message cannot be read (a file descriptor, a
    // malformed body).
    std::optional<DBusValue::Elements> readAll();
    // The next complete argument.
    std::optional<DBusValue> read();

private:
    std::optional<DBusValue> readContainer(char type, const char* contents);

    sd_bus_message* m_message;
};

}
