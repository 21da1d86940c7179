/*
 * Builds typed D-Bus values and reads them back. The factories pair a type code with one
 * alternative of a variant: booleans and unsigned integers are widened to uint64, signed ones to
 * int64, the three text types share a string, and containers hold their children as a vector,
 * except byte arrays, which hold raw bytes. Since several types share an alternative, some readers
 * look at the code as well as at the storage. Readers that return an optional or a pointer answer
 * with nothing on a mismatch.
 */
#include "platform/dbus/DBusValue.h"

#include <limits>

namespace platform {

// The type code and the storage alternative must agree, since readers such as boolValue() and
// signature() pick the alternative from the code alone.
DBusValue::DBusValue(char type, Storage storage, std::string elementSignature)
    : m_type(type)
    , m_storage(std::move(storage))
    , m_elementSignature(std::move(elementSignature))
{
}

DBusValue DBusValue::boolean(bool value) { return DBusValue('b', std::uint64_t { value }); }
DBusValue DBusValue::byte(std::uint8_t value) { return DBusValue('y', std::uint64_t { value }); }
DBusValue DBusValue::int16(std::int16_t value) { return DBusValue('n', std::int64_t { value }); }
DBusValue DBusValue::uint16(std::uint16_t value) { return DBusValue('q', std::uint64_t { value }); }
DBusValue DBusValue::int32(std::int32_t value) { return DBusValue('i', std::int64_t { value }); }
DBusValue DBusValue::uint32(std::uint32_t value) { return DBusValue('u', std::uint64_t { value }); }
DBusValue DBusValue::int64(std::int64_t value) { return DBusValue('x', value); }
DBusValue DBusValue::uint64(std::uint64_t value) { return DBusValue('t', value); }
DBusValue DBusValue::real(double value) { return DBusValue('d', value); }
DBusValue DBusValue::string(std::string value) { return DBusValue('s', std::move(value)); }
DBusValue DBusValue::objectPath(std::string value) { return DBusValue('o', std::move(value)); }
DBusValue DBusValue::signature(std::string value) { return DBusValue('g', std::move(value)); }

DBusValue DBusValue::array(std::string elementSignature, Elements elements)
{
    // Gives "ay" a single representation, so that an array built from byte values equals one made
    // by bytes() with the same content.
    if (elementSignature == "y") {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(elements.size());
        // An element without an unsigned value, such as a text or a negative integer, becomes 0; a
        // wider integer keeps its low eight bits, so 300 becomes 44.
        for (const auto& element : elements)
            bytes.push_back(static_cast<std::uint8_t>(element.unsignedValue().value_or(0)));
        return DBusValue::bytes(std::move(bytes));
    }
    return DBusValue('a', std::move(elements), std::move(elementSignature));
}

DBusValue DBusValue::bytes(std::vector<std::uint8_t> bytes)
{
    return DBusValue('a', std::move(bytes), "y");
}

DBusValue DBusValue::strings(const std::vector<std::string>& strings)
{
    Elements elements;
    for (const auto& text : strings)
        elements.push_back(string(text));
    return array("s", std::move(elements));
}

DBusValue DBusValue::entry(DBusValue key, DBusValue value)
{
    // The key is element 0 and the value element 1, the order in which propertiesValue() reads
    // them.
    return DBusValue('e', Elements { std::move(key), std::move(value) });
}

DBusValue DBusValue::structure(Elements fields) { return DBusValue('r', std::move(fields)); }
DBusValue DBusValue::variant(DBusValue contents) { return DBusValue('v', Elements { std::move(contents) }); }

DBusValue DBusValue::properties(const std::map<std::string, DBusValue>& properties)
{
    // Entries come out in key order. A value that is already a variant is wrapped once more;
    // unwrapped() later removes both layers.
    Elements entries;
    for (const auto& [name, value] : properties)
        entries.push_back(entry(string(name), variant(value)));
    return array("{sv}", std::move(entries));
}

std::string DBusValue::signature() const
{
    // Null for basic types and for "ay"; only structures and entries, which are made with
    // elements, dereference it. An array answers from its stored element signature, so an empty
    // list of strings is still "as". A structure of a string and an int32 gives "(si)".
    const auto* children = elements();
    switch (m_type) {
    case 'a':
        return "a" + m_elementSignature;
    case 'v':
        return "v";
    case 'r':
    case 'e': {
        std::string inner;
        for (const auto& child : *children)
            inner += child.signature();
        return m_type == 'r' ? "(" + inner + ")" : "{" + inner + "}";
    }
    default:
        return std::string(1, m_type);
    }
}

std::optional<bool> DBusValue::boolValue() const
{
    if (m_type != 'b')
        return std::nullopt;
    return std::get<std::uint64_t>(m_storage) != 0;
}

std::optional<std::uint64_t> DBusValue::unsignedValue() const
{
    // Booleans share the uint64 storage and would otherwise be read as 0 or 1.
    if (m_type == 'b')
        return std::nullopt;
    if (const auto* value = std::get_if<std::uint64_t>(&m_storage))
        return *value;
    // A signed value passes only when it is not negative: int32(5) gives 5, int32(-1) gives
    // nothing.
    if (const auto* value = std::get_if<std::int64_t>(&m_storage); value && *value >= 0)
        return static_cast<std::uint64_t>(*value);
    return std::nullopt;
}

std::optional<std::int64_t> DBusValue::signedValue() const
{
    if (const auto* value = std::get_if<std::int64_t>(&m_storage))
        return *value;
    // The comparison is made in uint64, so a value of 2^63 or more gives nothing instead of
    // turning negative in the cast.
    if (const auto* value = std::get_if<std::uint64_t>(&m_storage); value && m_type != 'b' && *value <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(*value);
    return std::nullopt;
}

std::optional<double> DBusValue::realValue() const
{
    if (const auto* value = std::get_if<double>(&m_storage))
        return *value;
    return std::nullopt;
}

const std::string* DBusValue::stringValue() const
{
    return std::get_if<std::string>(&m_storage);
}

const DBusValue::Elements* DBusValue::elements() const
{
    return std::get_if<Elements>(&m_storage);
}

const DBusValue& DBusValue::unwrapped() const
{
    // Recursion strips variants nested in variants. front() relies on variant() storing exactly
    // one element. The reference points into this value and must not outlive it.
    if (m_type == 'v')
        return elements()->front().unwrapped();
    return *this;
}

std::optional<std::vector<std::uint8_t>> DBusValue::bytesValue() const
{
    if (const auto* bytes = bytesData())
        return *bytes;
    return std::nullopt;
}

const std::vector<std::uint8_t>* DBusValue::bytesData() const
{
    return std::get_if<std::vector<std::uint8_t>>(&m_storage);
}

std::optional<std::vector<std::string>> DBusValue::stringsValue() const
{
    // The test is on the signature, so an empty "as" gives an empty list, not nothing. The
    // dereference below needs each element to be a text, as the signature given to array()
    // promises.
    if (m_type != 'a' || (m_elementSignature != "s" && m_elementSignature != "o"))
        return std::nullopt;
    std::vector<std::string> strings;
    for (const auto& element : *elements())
        strings.push_back(*element.stringValue());
    return strings;
}

std::optional<std::map<std::string, DBusValue>> DBusValue::propertiesValue() const
{
    // The shortest dictionary signature, such as "{sv}", has four characters; testing the size
    // first keeps the indexing in range.
    if (m_type != 'a' || m_elementSignature.size() < 4 || m_elementSignature[0] != '{' || (m_elementSignature[1] != 's' && m_elementSignature[1] != 'o'))
        return std::nullopt;
    std::map<std::string, DBusValue> properties;
    for (const auto& entry : *elements()) {
        const auto& halves = *entry.elements();
        // When a key occurs twice the later entry wins. Values that are not variants, as in
        // "a{ss}", are kept as they are.
        properties.insert_or_assign(*halves[0].stringValue(), halves[1].unwrapped());
    }
    return properties;
}

}
