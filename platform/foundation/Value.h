#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

// A property-list value: string, integer (int64), unsigned integer (uint64), real, Boolean, data,
// date, array, dictionary, or a keyed-archive UID; plus "none" for no value (the default).
//
//   platform::Value settings(platform::Value::Dictionary {
//       { "threshold", 20 }, { "enabled", true }, { "name", "Keyboard" } });
//   if (auto threshold = settings.find("threshold"); threshold && threshold->integerValue()) ...
//
// Immutable with shared storage: copies are cheap and a Value may be read from any number of
// threads at once. Comparing, describing and freeing take constant stack however deeply a tree is
// nested (descriptions stop at describedDepthLimit levels with "..."). Dictionaries are sorted by key (byte order of the UTF-8 keys). Dates are seconds
// since 2001-01-01 00:00:00 UTC, as property lists store them. Accessors answer nullopt / nullptr
// for another type and never throw.
class Value {
public:
    enum class Type { none, string, integer, unsignedInteger, real, boolean, data, date, array, dictionary, uid };
    using Array = std::vector<Value>;
    using Dictionary = std::map<std::string, Value, std::less<>>;
    using Data = std::vector<uint8_t>;
    static constexpr size_t describedDepthLimit = 256;

    Value() = default;
    Value(std::string);
    Value(std::string_view);
    Value(const char*);
    Value(bool);
    // Signed integral types make an integer, unsigned ones an unsigned integer.
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    Value(T number)
        : Value(std::is_signed_v<T> ? Value(Signed { static_cast<int64_t>(number) }) : Value(Unsigned { static_cast<uint64_t>(number) }))
    {
    }
    Value(double);
    Value(Array);
    Value(Dictionary);
    Value(Data);
    static Value date(double secondsSinceReferenceDate);
    static Value uid(uint64_t);

    Type type() const;
    bool isNone() const { return !m_storage; }

    const std::string* stringValue() const;
    // An integer, or an unsigned integer that fits.
    std::optional<int64_t> integerValue() const;
    // An unsigned integer, or an integer that is not negative.
    std::optional<uint64_t> unsignedValue() const;
    // A real, or an integer of either kind converted.
    std::optional<double> realValue() const;
    std::optional<bool> boolValue() const;
    const Data* dataValue() const;
    std::optional<double> dateValue() const;
    const Array* arrayValue() const;
    const Dictionary* dictionaryValue() const;
    std::optional<uint64_t> uidValue() const;

    // The dictionary's value for the key; nullptr when absent or when this is not a dictionary.
    const Value* find(std::string_view key) const;

    // Same type and contents; an integer and an unsigned integer of the same number are equal.
    bool operator==(const Value&) const;

    // A one-line text for logs: strings as they are at the top level and quoted inside containers,
    // arrays "[a, b]", dictionaries "{key = value; ...}", data "<0a1b>", dates "2001-01-01 00:00:00 +0000".
    std::string description() const;
    static std::string_view typeName(Type);

private:
    struct Signed {
        int64_t value;
    };
    struct Unsigned {
        uint64_t value;
    };
    struct Date {
        double seconds;
    };
    struct Uid {
        uint64_t value;
    };
    using Storage = std::variant<std::string, Signed, Unsigned, double, bool, Data, Date, Array, Dictionary, Uid>;

    using Pairs = std::vector<std::pair<const Value*, const Value*>>;

    explicit Value(Storage);
    template <typename T>
    const T* get() const { return m_storage ? std::get_if<T>(m_storage.get()) : nullptr; }
    // Compares all but the elements of containers, which it adds to `elements` to compare next.
    bool equalsShallowly(const Value&, Pairs& elements) const;
    void describe(std::string& output, size_t depth) const;
    static void destroyContainer(const Storage*);

    std::shared_ptr<const Storage> m_storage;
};

} // namespace platform
