#include "platform/dbus/DBusMessageWriter.h"

#include <cerrno>
#include <systemd/sd-bus.h>

namespace platform {

namespace {

// The signature inside a structure's parentheses or an entry's braces.
std::string innerSignature(const std::string& signature)
{
    return signature.substr(1, signature.size() - 2);
}

}

int DBusMessageWriter::append(const DBusValue::Elements& values)
{
    for (const auto& value : values) {
        if (int result = append(value); result < 0)
            return result;
    }
    return 0;
}

int DBusMessageWriter::append(const DBusValue& value)
{
    const char type = value.type();
    switch (type) {
    case 'b': {
        int boolean = *value.boolValue();
        return sd_bus_message_append_basic(m_message, type, &boolean);
    }
    case 'y': {
        auto byte = static_cast<std::uint8_t>(*value.unsignedValue());
        return sd_bus_message_append_basic(m_message, type, &byte);
    }
    case 'n': {
        auto number = static_cast<std::int16_t>(*value.signedValue());
        return sd_bus_message_append_basic(m_message, type, &number);
    }
    case 'q': {
        auto number = static_cast<std::uint16_t>(*value.unsignedValue());
        return sd_bus_message_append_basic(m_message, type, &number);
    }
    case 'i': {
        auto number = static_cast<std::int32_t>(*value.signedValue());
        return sd_bus_message_append_basic(m_message, type, &number);
    }
    case 'u': {
        auto number = static_cast<std::uint32_t>(*value.unsignedValue());
        return sd_bus_message_append_basic(m_message, type, &number);
    }
    case 'x': {
        auto number = *value.signedValue();
        return sd_bus_message_append_basic(m_message, type, &number);
    }
    case 't': {
        auto number = *value.unsignedValue();
        return sd_bus_message_append_basic(m_message, type, &number);
    }
    case 'd': {
        auto number = *value.realValue();
        return sd_bus_message_append_basic(m_message, type, &number);
    }
    case 's':
    case 'o':
    case 'g':
        return sd_bus_message_append_basic(m_message, type, value.stringValue()->c_str());
    case 'a':
    case 'r':
    case 'e':
    case 'v': {
        std::string contents = type == 'a' ? value.elementSignature()
            : type == 'v'                   ? value.elements()->front().signature()
                                            : innerSignature(value.signature());
        if (int result = sd_bus_message_open_container(m_message, type, contents.c_str()); result < 0)
            return result;
        if (int result = append(*value.elements()); result < 0)
            return result;
        return sd_bus_message_close_container(m_message);
    }
    default:
        return -EINVAL;
    }
}

}
