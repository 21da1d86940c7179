/*
 * Appends DBusValues to an sd-bus message, the reverse of DBusMessageReader. Basic values are
 * written directly; containers are opened with the signature of their contents, filled by
 * recursion and closed. The first negative result stops the work and is passed up, leaving what
 * was already appended in the message, possibly inside an open container.
 */
#include "platform/dbus/DBusMessageWriter.h"

#include <cerrno>
#include <systemd/sd-bus.h>

namespace platform {

namespace {

template <typename Number>
int appendNumber(sd_bus_message* message, char type, Number number)
{
    // sd-bus reads as many bytes as the type code demands, so the number's C++ type must match it;
    // the callers' casts narrow the 64-bit values for this.
    return sd_bus_message_append_basic(message, type, &number);
}

// The signature inside a structure's parentheses or an entry's braces.
std::string innerSignature(const std::string& signature)
{
    // For (si) this takes 2 characters from position 1, giving si.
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
    case 'b':
        // The wire type b is read through an int pointer, so a bool would be too small.
        return appendNumber<int>(m_message, type, *value.boolValue());
    case 'y':
        return appendNumber(m_message, type, static_cast<std::uint8_t>(*value.unsignedValue()));
    case 'n':
        return appendNumber(m_message, type, static_cast<std::int16_t>(*value.signedValue()));
    case 'q':
        return appendNumber(m_message, type, static_cast<std::uint16_t>(*value.unsignedValue()));
    case 'i':
        return appendNumber(m_message, type, static_cast<std::int32_t>(*value.signedValue()));
    case 'u':
        return appendNumber(m_message, type, static_cast<std::uint32_t>(*value.unsignedValue()));
    case 'x':
        return appendNumber(m_message, type, *value.signedValue());
    case 't':
        return appendNumber(m_message, type, *value.unsignedValue());
    case 'd':
        return appendNumber(m_message, type, *value.realValue());
    case 's':
    case 'o':
    case 'g':
        return sd_bus_message_append_basic(m_message, type, value.stringValue()->c_str());
    case 'a':
    case 'r':
    case 'e':
    case 'v': {
        if (const auto* bytes = value.bytesData())
            return sd_bus_message_append_array(m_message, 'y', bytes->data(), bytes->size());
        // An array needs its element's signature even when empty, a variant that of its one value,
        // and a structure or entry its members' without the brackets.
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
