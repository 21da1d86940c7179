#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

// One D-Bus value with its exact type: what a message carries as an argument, what a property
// holds. Basic types keep their wire type ('y' byte, 'q' uint16, 'o' object path, ...), so that a
// value written back is the value that was read.
//
//     auto level = DBusValue::byte(57);                            // "y"
//     auto uuids = DBusValue::array("s", { DBusValue::string("0000180f-...") });   // "as"
//     auto properties = DBusValue::properties({ { "Percentage", level } });        // "a{sv}"
//     properties.propertiesValue()->at("Percentage").unsignedValue();              // 57
//
// A value type; safe to read from any thread.
class DBusValue {
public:
    using Elements = std::vector<DBusValue>;

    // A byte 0 of type "y"; made only to fill containers before assignment.
    DBusValue() = default;

    static DBusValue boolean(bool value);
    static DBusValue byte(std::uint8_t value);
    static DBusValue int16(std::int16_t value);
    static DBusValue uint16(std::uint16_t value);
    static DBusValue int32(std::int32_t value);
    static DBusValue uint32(std::uint32_t value);
    static DBusValue int64(std::int64_t value);
    static DBusValue uint64(std::uint64_t value);
    static DBusValue real(double value);
    static DBusValue string(std::string value);
    static DBusValue objectPath(std::string value);
    static DBusValue signature(std::string value);
    // An array whose elements all have the signature `elementSignature` ("s", "{sv}", "ay").
    static DBusValue array(std::string elementSignature, Elements elements);
    // An "ay", kept as its bytes (an icon's pixels are not a vector of values): it has no
    // elements(), only bytesValue() and bytesData().
    static DBusValue bytes(std::vector<std::uint8_t> bytes);
    static DBusValue strings(const std::vector<std::string>& strings);
    // A dictionary entry, for arrays of signature "{kv}".
    static DBusValue entry(DBusValue key, DBusValue value);
    static DBusValue structure(Elements fields);
    static DBusValue variant(DBusValue contents);
    // The usual property map "a{sv}".
    static DBusValue properties(const std::map<std::string, DBusValue>& properties);

    // The value's type code: one of "ybnqiuxtdsog", 'a' array, 'r' structure, 'e' dictionary
    // entry, 'v' variant.
    char type() const { return m_type; }
    // Its complete D-Bus signature ("y", "a{sv}", "(so)").
    std::string signature() const;

    std::optional<bool> boolValue() const;
    // An integer of any width that fits the answer's type; nothing for other types.
    std::optional<std::uint64_t> unsignedValue() const;
    std::optional<std::int64_t> signedValue() const;
    std::optional<double> realValue() const;
    // The text of a string, object path or signature.
    const std::string* stringValue() const;
    // The elements of an array other than "ay" or of a structure, the two halves of an entry, the
    // contents of a variant.
    const Elements* elements() const;
    // The element signature of an array.
    const std::string& elementSignature() const { return m_elementSignature; }
    // The contents of a variant; the value itself for any other type.
    const DBusValue& unwrapped() const;

    // An "ay" as bytes; an "as" or "ao" as texts; an "a{sv}" (or any "a{s...}" or "a{o...}") as a map whose
    // variants are unwrapped. Nothing when the value has another type.
    std::optional<std::vector<std::uint8_t>> bytesValue() const;
    // The bytes of an "ay" in place; nullptr for other types.
    const std::vector<std::uint8_t>* bytesData() const;
    std::optional<std::vector<std::string>> stringsValue() const;
    std::optional<std::map<std::string, DBusValue>> propertiesValue() const;

    bool operator==(const DBusValue&) const = default;

private:
    using Storage = std::variant<std::uint64_t, std::int64_t, double, std::string, Elements, std::vector<std::uint8_t>>;
    DBusValue(char type, Storage storage, std::string elementSignature = {});

    char m_type = 'y';
    Storage m_storage = std::uint64_t { 0 };
    std::string m_elementSignature;
};

using DBusProperties = std::map<std::string, DBusValue>;
// What an object manager answers: object path -> interface name -> properties.
using DBusManagedObjects = std::map<std::string, std::map<std::string, DBusProperties>>;

}
