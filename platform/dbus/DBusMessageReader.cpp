/*
 * Turns the body of an sd-bus message into DBusValues by recursive descent. Reading peeks at the
 * next type, then takes a basic value directly or enters a container and reads its children with
 * the same loop that serves the top level. The message itself holds the read position, so calls
 * continue where the last one stopped. A failure at any depth gives up the whole result, and the
 * position is then not restored.
 */
#include "platform/dbus/DBusMessageReader.h"

#include <cstdint>
#include <string_view>
#include <systemd/sd-bus.h>

namespace platform {

namespace {

// Reads a number of the wire type `type` as `Number` and makes its value with `make`.
template <typename Number, typename Make>
std::optional<DBusValue> readNumber(sd_bus_message* message, char type, Make make)
{
    Number number {};
    // Zero means there was nothing left to read, which counts as a failure here just like a
    // negative errno.
    if (sd_bus_message_read_basic(message, type, &number) <= 0)
        return std::nullopt;
    return make(number);
}

}

std::optional<DBusValue::Elements> DBusMessageReader::readAll()
{
    DBusValue::Elements values;
    while (true) {
        // False asks about the end of the current container, not of the whole message, which lets
        // this loop also read a container's children.
        int atEnd = sd_bus_message_at_end(m_message, false);
        if (atEnd < 0)
            return std::nullopt;
        if (atEnd)
            return values;
        auto value = read();
        if (!value)
            return std::nullopt;
        values.push_back(std::move(*value));
    }
}

std::optional<DBusValue> DBusMessageReader::read()
{
    char type = 0;
    const char* contents = nullptr;
    if (sd_bus_message_peek_type(m_message, &type, &contents) <= 0)
        return std::nullopt;
    switch (type) {
    case 'b':
        // sd-bus stores a boolean through an int pointer, so a bool here would be overrun.
        return readNumber<int>(m_message, type, [](int value) { return DBusValue::boolean(value); });
    case 'y':
        return readNumber<std::uint8_t>(m_message, type, DBusValue::byte);
    case 'n':
        return readNumber<std::int16_t>(m_message, type, DBusValue::int16);
    case 'q':
        return readNumber<std::uint16_t>(m_message, type, DBusValue::uint16);
    case 'i':
        return readNumber<std::int32_t>(m_message, type, DBusValue::int32);
    case 'u':
        return readNumber<std::uint32_t>(m_message, type, DBusValue::uint32);
    case 'x':
        return readNumber<std::int64_t>(m_message, type, DBusValue::int64);
    case 't':
        return readNumber<std::uint64_t>(m_message, type, DBusValue::uint64);
    case 'd':
        return readNumber<double>(m_message, type, DBusValue::real);
    case 's':
    case 'o':
    case 'g': {
        const char* text = nullptr;
        if (sd_bus_message_read_basic(m_message, type, &text) <= 0)
            return std::nullopt;
        return type == 's' ? DBusValue::string(text) : type == 'o' ? DBusValue::objectPath(text) : DBusValue::signature(text);
    }
    case 'a':
    case 'r':
    case 'e':
    case 'v':
        return readContainer(type, contents);
    default:
        return std::nullopt;
    }
}

std::optional<DBusValue> DBusMessageReader::readContainer(char type, const char* contents)
{
    // Byte arrays are fetched as one block instead of one DBusValue per byte.
    if (type == 'a' && contents && std::string_view(contents) == "y") {
        const void* data = nullptr;
        size_t size = 0;
        if (sd_bus_message_read_array(m_message, 'y', &data, &size) < 0)
            return std::nullopt;
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        return DBusValue::bytes(std::vector<std::uint8_t>(bytes, bytes + size));
    }
    if (sd_bus_message_enter_container(m_message, type, contents) <= 0)
        return std::nullopt;
    auto children = readAll();
    // The children must be read to the end first, as sd-bus refuses to leave a container with
    // unread contents.
    if (!children || sd_bus_message_exit_container(m_message) < 0)
        return std::nullopt;
    switch (type) {
    case 'a':
        // The element type comes from the peek, so an array without children keeps it.
        return DBusValue::array(contents, std::move(*children));
    case 'r':
        return DBusValue::structure(std::move(*children));
    case 'e':
        if (children->size() != 2)
            return std::nullopt;
        return DBusValue::entry(std::move((*children)[0]), std::move((*children)[1]));
    default:
        if (children->size() != 1)
            return std::nullopt;
        return DBusValue::variant(std::move(children->front()));
    }
}

}
